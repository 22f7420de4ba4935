// One export through the driver: the whole file of a small document, the
// inline content of paragraphs, paragraphs that cannot be read, cancel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "Pictures.h"
#include "RtfTables.h"
#include "RtfWriter.h"
#include "StyleSections.h"
#include "TextString.h"

using namespace rtfemit;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_progress;
void Record(const char* text) { g_progress.push_back(text); }

class RtfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StyleSections().clear();
        RtfTables() = RtfTableState();
        g_progress.clear();
        // No renderer and no equation objects: a formula is its TeX text
        // here (PicturesTest covers pictures and objects).
        pictures_.equationKind = 0;
        options_.pictures = &pictures_;
        RtfSetFilterOptions(&options_);
        std::string pattern = (fs::temp_directory_path() / "lw_rtfemit_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        RtfSetFilterOptions(nullptr);
        RtfSetEscapeTest(nullptr);
        StyleSections().clear();
        RtfTables() = RtfTableState();
        fs::remove_all(dir_);
    }

    // Runs an export with the worked example's style file; "" when no
    // file was written.
    std::string Export(const std::vector<std::string>& bodies, const char* styleFile = "worked.cst", const std::string& preamble = "",
                       const std::string& classLine = "", const std::string& packages = "")
    {
        const fs::path target = dir_ / "out.rtf";
        RtfTables() = RtfTableState();  // style numbers from 0, as in a fresh load
        RtfSetProgressCallback(&Record);
        EXPECT_EQ(RtfOpenOutput(FileSpec(TextString(target.string().c_str())), FileSpec(),
                                TextString((std::string(LW_TESTDATA_DIR) + "/rtfemit").c_str()), TextString(), TextString()),
                  1);
        FilterInfo info;
        info.SetText(26, styleFile, static_cast<int>(std::string(styleFile).size()));
        info.SetText(5, preamble.c_str(), static_cast<int>(preamble.size()));
        if (!classLine.empty()) info.SetText(3, classLine.c_str(), static_cast<int>(classLine.size()));
        if (!packages.empty()) info.SetText(FilterInfo::kPackageLines, packages.c_str(), static_cast<int>(packages.size()));
        RtfPutDocInfo(&info);
        for (const std::string& body : bodies) {
            const std::string token = body.rfind("0", 0) == 0 ? body : "038<p type=\"texpara\" tag=\"Body Text\" >" + body;
            ByteBuffer buffer;
            buffer.Append(token.data(), static_cast<std::uint32_t>(token.size()));
            buffer.AppendByte(0);
            EXPECT_EQ(RtfPutToken(&buffer, 0, 0), 1);
        }
        int count = 0;
        EXPECT_EQ(RtfCloseOutput(&count), 1);
        std::ifstream in(target, std::ios::binary);
        if (!in) return "";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The body of the one paragraph of a document.
    std::string Body(const std::string& body)
    {
        const std::string file = Export({body});
        const std::string head = "{\\pard \\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 ";
        const std::size_t at = file.find(head);
        if (at == std::string::npos) return "<no paragraph>";
        const std::size_t end = file.rfind("\\par}\n}");
        return file.substr(at + head.size(), end - at - head.size());
    }

    fs::path dir_;
    PictureServices pictures_;
    FilterOptions options_;
};

}  // namespace

TEST_F(RtfWriterTest, WorkedExampleFile)
{
    const std::string file = Export({"Hello \\QTR{bold}{world}\\U{20AC}"});
    EXPECT_EQ(file, "{\\rtf\\ansi {\\fonttbl\n"
                    "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\n"
                    "{\\f1\\froman\\fcharset0\\fprq2 Symbol;}}{\\colortbl;\\red0\\green0\\blue0;\n"
                    "}{\\stylesheet\n"
                    "{\\s0 \\ql \\li0\\ri0\\f0\\fs24 \\cf1 Normal;}\n"
                    "{\\*\\cs2 \\f0\\fs24 \\b Bold;}\n"
                    "}\\ftnbj\n"
                    "{\\*\\listtable\n"
                    "}\n"
                    "{\\*\\listoverridetable\n"
                    "}\n"
                    "{\\pard \\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 Hello {\\f0\\fs24 \\b \\cs2 world}\\uc0\\u8364 \\par}\n"
                    "}");
    const std::vector<std::string> progress = {"Preparing document ...", "Writing document ...",
                                               "Writing paragraph 1/1. Press Esc to cancel export."};
    EXPECT_EQ(g_progress, progress);
}

TEST_F(RtfWriterTest, InlineContent)
{
    struct Case {
        const char* body;
        const char* rtf;
    };
    const Case cases[] = {
        {"a\\U{e9}b\\U{9}", "a{\\'e9}b{\\'09}"},
        {"x\\unknowncommand y", "xy"},
        {"\\frac{1}{2}{grp}\\vspace{3pt}z", "z"},  // commands with arguments write nothing
        {"\\newline \\quad\\qquad|", "\\line    |"},  // \\newline's argument (\\quad) is written
        {"\\newline gamma", "\\line gamma"},  // ... and so is a word's first letter
        {"\\{\\}\\%\\$\\#\\&\\_\\ \\LaTeX", "\\{\\}%$#&_ LaTeX"},
        {"\\textbackslash let\\textbackslash x\\textbar\\textless\\textgreater\\textasciitilde\\textasciicircum\\textunderscore",
         "\\\\let\\\\x|<>~^_"},
        {"\\TeX{} and \\LaTeXe{} \\QTO{AmS}{\\AmS}-", "TeX and LaTeX\\~2{\\sub\\uc0\\u949 } AMS-"},
        {"\\texteuro\\textlira\\pagebreak", "\\'80\\u8356\\'a3\\page "},
        {"\\underline{u}\\text{t}\\QTO{env}{o}", "{\\ul u}to"},
        {"\\QCITE{a}{b}{c}\\QCITE{a}{}{d}\\QTSN{r}{s}\\QTSN{x}{s}", "[c, b][d]s"},  // the note after the key
        {"\\HREF{http://x.org}{}{to a site} \\HYPERTARGET{top}{here}\\HYPERLINK{top}{there}", "to a site herethere"},
        {"\\QTv{5}{a{b}\\}.", "a\\{b\\}\\\\."},  // verbatim bytes, RTF's own escaped
        {"\\QTvs{3}{x y}", "x\\uc0\\u9251 y"},  // \\verb*: blanks shown
        {"\\QIT{\\QLI{b)}}Inner", "{\\b b)} Inner"},  // a label no list took opens the paragraph
        {"\\TEXTsymbol{\\backslash}\\TEXTsymbol{<}\\TEXTsymbol{\\vert}\\symbol{94}\\symbol{126}", "\\\\<|^~"},
        {"\\QTR{nosuchtag}{plain}", "{plain}"},
        {"\\medskip", "\n{\\pard\\sb200\\par}\n"},
        {"$x^{2}\\alpha$", " $x^\\{2\\}\\\\alpha$ "},  // without a renderer the TeX text stands for the picture
        {"\\FOOTNOTE{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >note}}",
         "{\\chftn{\\footnote\\chftn {\\pard \\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 note\\par}\n\\par}}"},
        {"caf\xe9", "caf\xe9"},  // bytes are written as they are
        {"\\QTO{picture}{\\begin{picture}(40,20)\\put(0,0){\\line(1,0){100}}\\put(1,2) {A label}"
         "\\multiput(0,0)(1,1){3}{x}\\put(0,0){\\makebox(4,2){Box}}\\end{picture}}",
         "A label Box  "},  // a picture's text, not its coordinates
        {"\\QTO{hbox}{\\hbox to 3pt{x}} \\QTO{vbox}{\\vbox{y}}", "x y"},  // a kept box: its text, not its size
        {"\\QTO{tabular}{\\multicolumn{2}{c}{Shape} & x}", "Shape & x"},  // a spanning cell of a kept table
        {"5\\QTO{textsuperscript}{\\textsuperscript{th}} and H\\QTO{textsubscript}{\\textsubscript{2}}O", "5{\\super th} and H{\\sub 2}O"},
        {"keys---usually 1--2 a-b ----", "keys\\emdash usually 1\\endash 2 a-b \\emdash -"},  // LaTeX's dashes
        // A command the writer does not know prints its groups' text, not the
        // arguments of a command that prints none, nor TeX's glue.
        {"\\QTO{IEEEmembership}{\\IEEEmembership{Member, IEEE}} \\QTO{newblock}{\\newblock {\\em {\\LaTeX:} A}}", "Member, IEEE LaTeX: A"},
        {"\\QTO{minipage}{\\begin{minipage}[t]{1\\columnwidth}%\r\n\\begin{shaded}%\r\n  {\\normalsize This\r\ndocument}\\end{shaded}}",
         "  This document"},
        {"\\QTO{unknownenv}{\\begin{unknownenv}[opt]}one\\QTO{footnote}{\\footnote{Dropped in a table.}}", "[opt]one"},
        {"pumpkin\\QTO{footnotemark}{\\footnotemark[\\value{footnote}]} x", "pumpkin x"},  // a mark of a computed number
        {"\\QTO{setlength}{\\setlength{\\parindent}{0pt}}\\QTO{minipage}{\\begin{minipage}[t]{5cm}}"
         "\\QTO{markboth}{\\markboth*[x]{Left}{Right}}|",
         "|"},
        {"ed.\\QTO{hskip}{\\hskip }1em plus 0.5em minus 0.4em\\QTO{relax}{\\relax }Harlow \\QTO{kern}{\\kern }3 pt pen", "ed.Harlow pen"},
        {"\\QEXP{B\\kern-.05em{\\sc i\\kern-.025em b}\\kern-.08em\n  T\\lower.7ex\\hbox{E}\\kern-.125emX\\penalty10000 ing"
         "\\hskip 0pt plus 1fil minus 2\\parskip\\kern 2truecm.}",
         "BibTEXing."},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.body), c.rtf) << c.body;
}

// LaTeX sets the title block where \maketitle stands: front-matter
// paragraphs before it, the kept title commands on the way to it and the
// preamble's front matter are written there, in that order.
TEST_F(RtfWriterTest, TitleBlockAtMakeTitle)
{
    const std::string title = "047<p type=\"texpara\" tag=\"Body Text\" et=\"f_0\" >Tides";
    const std::string author = "047<p type=\"texpara\" tag=\"Body Text\" et=\"f_1\" >Ann Lee";
    const std::string makeTitle = "048<p type=\"texpara\" tag=\"Body Text\" et=\"f_11\" >";
    struct Case {
        std::vector<std::string> tokens;
        std::string preamble;
        std::vector<std::string> inOrder;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {{title, author, "\\QTO{abstract}{\\abstract{Rise.}} \\QTO{date}{\\date{June}} \\QTO{maketitle}{\\maketitle }Body."},
         "",
         {"Rise.", "Tides\\par Ann Lee\\par June\\par ", "Body."},
         {}},
        {{makeTitle, "Some text."},
         "\\title[Short]{Long Title}\n\\author{Ann}\n\\address{Street}\n\\newcommand{\\R}{x}\n",
         {"Long Title\\par Ann\\par Street\\par ", "Some text."},
         {"Short"}},
        {{"\\QTO{title}{\\title{Shores}} \\QTO{thanks}{\\thanks{Funded.}} \\QTO{markboth}{\\markboth{Left}{Right}}"
          "\\QTO{maketitle}{\\maketitle }Body. \\QTO{subjclass}{\\subjclass[2010]{Primary 86A05}}"},
         "",
         {"Shores\\par {\\chftn{\\footnote\\chftn Funded.\\par}}Body. Primary 86A05 "},
         {"Left", "2010"}},
        // The reader's own \maketitle paragraph: its front-matter paragraphs
        // stand in the class's order already.
        {{title, "052<p type=\"texpara\" tag=\"Body Text\" et=\"abstract\" >Summary.", makeTitle},
         "\\author{Ann}",
         {"Tides", "Summary.", "Ann\\par "},
         {}},
        // It sets the title, the authors and the date in that order, also
        // when the document gave the authors and the date first.
        {{"047<p type=\"texpara\" tag=\"Body Text\" et=\"f_7\" >June", author, title, makeTitle, "Body."},
         "",
         {"Tides", "Ann Lee", "June", "Body."},
         {}},
        // Without \maketitle LaTeX sets no title block: the paragraphs stay
        // in place and the preamble's commands are not written.
        {{title, "Body."}, "\\author{Nobody}", {"Tides", "Body."}, {"Nobody"}},
        // A command the document defines itself is its own, not front matter.
        {{makeTitle, "Body."}, "\\newcommand{\\address}[1]{\\gdef\\at{#1}}\n\\address{Dock}", {"Body."}, {"Dock"}},
        // A title that holds a \maketitle of its own is written once.
        {{makeTitle, "Body."}, "\\title{Loop \\maketitle}", {"Loop \\par ", "Body."}, {}},
        // Kept commands after the \maketitle are written where they stand.
        {{title, "\\QTO{maketitle}{\\maketitle }\\begin{abstract}", "\\QTO{keywords}{\\keywords{surf}}Last."},
         "",
         {"Tides\\par ", "surf Last."},
         {}},
    };
    for (const Case& c : cases) {
        const std::string file = Export(c.tokens, "worked.cst", c.preamble);
        std::size_t at = 0;
        for (const std::string& piece : c.inOrder) {
            const std::size_t found = file.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << " in\n" << file;
            if (found != std::string::npos) at = found + piece.size();
        }
        for (const std::string& piece : c.absent) EXPECT_EQ(file.find(piece), std::string::npos) << piece << " in\n" << file;
    }
}

// A comment environment of the comment package is skipped whole, its
// verbatim lines too; without the package it is the document's own.
TEST_F(RtfWriterTest, CommentEnvironmentsPrintNothing)
{
    const std::string body = "Shown. \\QTO{comment}{\\begin{comment}\r\nHidden words.\r\n\\begin{verbatim}\r\nENTRY { binding }\r\n"
                             "\\end{verbatim}\r\n\\end{comment}} After.";
    for (const bool loaded : {true, false}) {
        const std::string file = Export({body}, "worked.cst", "", "", loaded ? "\\usepackage{comment}" : "\\usepackage{amsmath}");
        EXPECT_NE(file.find("After."), std::string::npos) << file;
        EXPECT_EQ(file.find("Hidden") == std::string::npos, loaded) << file;
        EXPECT_EQ(file.find("ENTRY") == std::string::npos, loaded) << file;
    }
}

TEST_F(RtfWriterTest, TagsAndUnreadableParagraphs)
{
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text*\" >starred", "037<p >bad header",
                                     "038<p type=\"a\" tag=\"b\" >a}b", "038<p type=\"texpara\" tag=\"nostyle\" >plain",
                                     "038<p type=\"a\" tag=\"b\" >\\U{201c}q\\U{201d} \\U{1d400}}",
                                     "038<p type=\"texpara\" tag=\"Body Text\" >"});
    EXPECT_NE(file.find("{\\pard \\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 starred\\par}\n"), std::string::npos);
    EXPECT_NE(file.find("{\\pard plain\\par}\n"), std::string::npos);
    EXPECT_NE(file.find("{\\pard \\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 \\par}\n}"), std::string::npos);
    // Paragraphs that cannot be parsed keep their place as their text.
    EXPECT_NE(file.find("starred\\par}\n{\\pard bad header\\par}\n{\\pard a\\}b\\par}\n"), std::string::npos) << file;
    // Its characters the editor keeps as \U{hex} are those characters.
    EXPECT_NE(file.find("{\\pard \\uc0\\u8220 q\\uc0\\u8221  \\uc0\\u-10187 \\uc0\\u-9216 \\}\\par}\n"), std::string::npos) << file;
    EXPECT_EQ(std::count(g_progress.begin(), g_progress.end(), "Writing paragraph 6/6. Press Esc to cancel export."), 1);
}

TEST_F(RtfWriterTest, ShortDisplaysAreFormulas)
{
    // The reader's two-argument display reads as the five-argument form;
    // a display with a number first is left as it stands.
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text\" >Before \\EQN{ x+y }{e1} after",
                                     "038<p type=\"texpara\" tag=\"Body Text\" >\\EQN{6}{1}{}{0}{\\RD{\\CELL{z}}{1}{}{}{}}"});
    // Numbered, it stands on a line of its own with its number at the right.
    // Without an equation library a formula stays the TeX its author wrote.
    EXPECT_NE(file.find("Before {\\par\\pard\\tqc\\tx4320\\tqr\\tx8640\\tab \\\\[ x+y \\\\]\\tab (1)\\par}"), std::string::npos) << file;
    EXPECT_NE(file.find("{\\par\\qc\\\\[ z \\\\]\\par}"), std::string::npos) << file;
    EXPECT_EQ(file.find("EQN"), std::string::npos) << "no internal markup in the file";
    EXPECT_EQ(file.find("{\\pard Before"), std::string::npos) << "no paragraph is left unread";
}

TEST_F(RtfWriterTest, EquationNumbersBesideTheirRowsAndInReferences)
{
    const std::string file = Export({"See \\QTO{eqref}{\\eqref{e2}}, \\QTSN{ref}{e1}, \\QTSN{ref}{sec} and \\QTSN{eqref}{sec}.",
                                     "Last \\QTSN{ref}{last_one} and \\QTSN{ref}{no_such}.",
                                     "\\EQN{0}{1}{}{1,g}{\\RD{\\CELL{a}}{1}{}{e1}{}}",
                                     "\\EQN{2}{1}{}{4,g}{\\RD{\\CELL{b &= c}}{1}{}{e2}{}\\RD{\\CELL{d}}{0}{}{}{}\\RD{\\CELL{e}}{3}{T}{}{}}",
                                     "Now \\QTO{theequation}{\\theequation}.", "\\EQN{0}{1}{}{}{\\RD{\\CELL{f}}{1}{}{last_one}{}}"});
    const char* const parts[] = {
        // References before their equations: (number) for \eqref, the
        // number for \ref, a section's label as before.
        "See (1b), 1a, sec and .",
        // A key whose "_" the paragraph reads as a subscript still names its
        // label; an unknown one prints as written.
        "Last 2 and no_such.",
        // Each row a paragraph of its own, its number at the right margin,
        // the formula without it; an unnumbered row centred as before.
        "{\\par\\pard\\tqc\\tx4320\\tqr\\tx8640\\tab \\\\[ a \\\\]\\tab (1a)\\par}",
        ("\\tab \\\\begin\\{align*\\} b &= c \\\\end\\{align*\\}\\tab (1b)\\par}{\\par\\qc\\\\[ d \\\\]\\par}"
         "{\\par\\pard\\tqc\\tx4320\\tqr\\tx8640\\tab \\\\[ e \\\\]\\tab T\\par}"),
        // After the group: the group's number.
        "Now 1.",
    };
    for (const char* part : parts) EXPECT_NE(file.find(part), std::string::npos) << part << "\n" << file;
}

// A numbered theorem's head carries its number, counted as LaTeX counts it
// (within the section, a counter shared); an unnumbered one has none.
TEST_F(RtfWriterTest, TheoremHeadsCarryTheirNumbers)
{
    const auto in = [](const char* environment, const std::string& text) {
        return std::string("038<p type=\"texpara\" tag=\"Body Text\" et=\"") + environment + "\" >" + text;
    };
    const std::string file = Export({"038<p type=\"texpara\" tag=\"section\" >Limits", in("theorem", "\\QIT{\\QLI{}}Every sequence."),
                                     in("lemma", "\\QIT{\\QLI{Squeeze}}Then it converges."), in("remark", "\\QIT{\\QLI{}}Nothing more.")},
                                    "worked.cst",
                                    "\\newtheorem{theorem}{Theorem}[section]\n\\newtheorem{lemma}[theorem]{Lemma}\n"
                                    "\\newtheorem*{remark}{Remark}\n");
    EXPECT_NE(file.find(" Theorem 1.1 }"), std::string::npos) << file;
    EXPECT_NE(file.find(" Lemma 1.2 }"), std::string::npos) << file;
    EXPECT_NE(file.find(" Remark }"), std::string::npos) << file;
}

// The theorem package's proof (an AMS class) is headed "Proof.", or by the
// title its optional argument gives; in another class it has no head.
TEST_F(RtfWriterTest, ProofsOfAnAmsClassAreHeaded)
{
    const std::vector<std::string> proofs = {"\\QTO{proof}{\\begin{proof}Take the limits.\\end{proof}}",
                                             "\\QTO{proof}{\\begin{proof}[Proof of the lemma]Squeeze it.\\end{proof}}"};
    const std::string ams = Export(proofs, "worked.cst", "", "\\documentclass{amsart}");
    EXPECT_NE(ams.find("{\\i Proof.} Take the limits."), std::string::npos) << ams;
    EXPECT_NE(ams.find("{\\i Proof of the lemma.} Squeeze it."), std::string::npos) << ams;
    const std::string plain = Export(proofs, "worked.cst", "", "\\documentclass{article}");
    EXPECT_EQ(plain.find("Proof."), std::string::npos) << plain;
    EXPECT_NE(plain.find("Take the limits."), std::string::npos) << plain;
}

TEST_F(RtfWriterTest, WideTablesFitThePage)
{
    // Cells of 50 characters estimate 6100 twips each, held at 5000: two
    // columns fit (10000 > 8640 narrowed), one stays as estimated.
    const std::string wide(50, 'w');
    struct Case {
        std::string cells;
        int columns;
        const char* edges;
    };
    const Case cases[] = {
        {"\\CELL{" + wide + "}\\CELL{" + wide + "}", 2, "\\cellx4320\\cellx8640\n"},
        {"\\CELL{" + wide + "}", 1, "\\cellx5000\n"},
        {"\\CELL{a}\\CELL{b}", 2, "\\cellx1000\\cellx2000\n"},
        // A table in a cell is as wide as its widest row, not its rows' text side by side.
        {"\\CELL{\\TABLE{1,2}{c}\\VR{}\\HR{}\\CELL{" + std::string(20, 'w') + "}\\CELL{" + std::string(20, 'w') + "}}", 1, "\\cellx3140\n"},
    };
    for (const Case& c : cases) {
        const std::string file = Export(
            {"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{" + std::to_string(c.columns) + ",1}{c}\\VR{}\\HR{}" + c.cells});
        EXPECT_NE(file.find(std::string("\\trql") + c.edges), std::string::npos) << file;
    }
}

TEST_F(RtfWriterTest, ParagraphColumnsTakeTheirDeclaredWidth)
{
    // p{1in} is 1440 twips, m{0.25\\textwidth} a quarter of the text's 8640.
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{2,1}{c}"
                                     "\\VR{,,,p{1in},,}{,,,m{0.25\\textwidth},,}\\HR{}\\CELL{a}\\CELL{b}"});
    EXPECT_NE(file.find("\\trql\\cellx1440\\cellx3600\n"), std::string::npos) << file;
    // A verbatim cell is at least as wide as its 14 characters (120 twips
    // each), not one item's estimate.
    const std::string verbatim = Export({"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{1,1}{c}"
                                         "\\VR{,,l,,,}\\HR{}\\CELL{\\QTv{14}{\\TimedFailures}}"});
    const std::size_t edge = verbatim.find("\\trql\\cellx");
    ASSERT_NE(edge, std::string::npos) << verbatim;
    EXPECT_GE(std::atoi(verbatim.c_str() + edge + 11), 14 * 120) << verbatim;
}

TEST_F(RtfWriterTest, TablesInsideACellAreNested)
{
    // The inner table's cells and row end at its depth; the outer cell
    // goes on after it and ends the outer row. No row breaks across pages.
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{2,1}{c}\\VR{}{}\\HR{}"
                                     "\\CELL{\\TABLE{1,1}{c}\\VR{}\\HR{}\\CELL{in}}\\CELL{out}"});
    EXPECT_NE(
        file.find("\\pard\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd\\trkeep\\trql\\cellx1000\\nestrow}{\\nonesttables\\par}\n"
                  "\\pard\\intbl \\cell\n\\pard\\intbl out\\cell\\row"),
        std::string::npos)
        << file;
}

TEST_F(RtfWriterTest, ColumnFormatText)
{
    // ">{(}" and "<{x}" print in every cell of their column; a cell with a
    // format of its own (\\multicolumn) takes none of it.
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{2,2}{c}"
                                     "\\VR{,,l,,>{(\\raggedright},}{,,l,,,<{x}}{,,,,,}\\HR{ , ,}"
                                     "\\CELL{a}\\CELL{b}\\CELL{c}\\CELL[1,1,,,,,l,,]{d}"});
    for (const char* cell : {"\\intbl (a\\cell", "\\intbl bx\\cell", "\\intbl (c\\cell", "\\intbl d\\cell"})
        EXPECT_NE(file.find(cell), std::string::npos) << cell << "\n" << file;
}

TEST_F(RtfWriterTest, CellsAsWrittenPrintTheGroupsOfCommandsTheWriterDoesNotKnow)
{
    // A kept table's cells hold their LaTeX as written: a command of a
    // package prints its groups' text, as in kept text; a label prints none.
    const std::string file = Export({"038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{2,1}{c}\\VR{}\\HR{}"
                                     "\\CELL{\\Node{l}{Dee}}\\CELL{\\label{x}plain}"});
    for (const char* cell : {"\\intbl lDee\\cell", "\\intbl plain\\cell"})
        EXPECT_NE(file.find(cell), std::string::npos) << cell << "\n" << file;
}

TEST_F(RtfWriterTest, KeptCommandsPrintTheirExpansion)
{
    // A command and an environment of the document that the reader kept
    // print the text their definitions give; a definition made by one
    // serves the rest; an expansion the writer cannot read, or one only
    // TeX computes, stays as kept.
    const std::string preamble = "\\newcommand{\\addr}[1]{\n\\par {\\raggedright #1\n\\vspace{1em}\\noindent\\par}}\n"
                                 "\\newenvironment{ex}[1][A]{\\par\\textbf{Example #1.}\\ \\def\\then{\\endgroup\\ then }}{\\par}\n"
                                 "\\newcommand{\\dollar}{$}\\newcommand{\\eval}[1]{\\ifx#1\\empty none\\else #1\\fi}";
    const std::string file = Export({"\\QTO{addr}{\\addr{Dear Sir:}} We regret.", "\\QTO{ex}{[B] }First \\QTO{then}{\\then }done.",
                                     "a\\QTO{dollar}{\\dollar}b", "\\QTO{eval}{\\eval{}}c"},
                                    "worked.cst", preamble);
    for (const char* text : {" Dear Sir:  We regret.", "Example B.  First  then done.", "\\s0 ab\\par", "\\s0 c\\par"})
        EXPECT_NE(file.find(text), std::string::npos) << text << "\n" << file;
}

TEST_F(RtfWriterTest, ExpansionsIntoPackageInternalsStayAsKept)
{
    // A command or environment whose definition hands over to internal
    // commands (names with "@", made where "@" is a letter: a package, or
    // a preamble after \makeatletter) prints the text it was given, never
    // pieces of those names; one whose expansion is text still expands.
    const std::string preamble = "\\makeatletter\\def\\shown@read{\\begingroup\\let\\do\\@makeother\\dospecials\\@vobeyspaces}"
                                 "\\def\\shown{\\shown@read\\shown@run}\\def\\endshown{}\\newcommand{\\sig}{\\textbf{Signed}\\@}"
                                 "\\newcommand{\\later}[1]{\\@ifnextchar[{\\later@opt}{#1}}\\makeatother";
    const std::string file = Export({"Text: \\QTO{shown}{\\begin{shown}\nPairs appear.\n\\end{shown}} Then \\QTO{sig}{\\sig}. "
                                     "\\QTO{later}{\\later{Soon}} ends."},
                                    "worked.cst", preamble);
    for (const char* text : {"Pairs appear.", "Signed", "Soon", " ends."})
        EXPECT_NE(file.find(text), std::string::npos) << text << "\n" << file;
    for (const char* leak : {"makeother", "vobeyspaces", "@read", "@run", "ifnextchar", "@opt"})
        EXPECT_EQ(file.find(leak), std::string::npos) << leak << "\n" << file;
}

TEST_F(RtfWriterTest, DefinitionsInTheTextAreReadWhereTheyStand)
{
    // A definition in a paragraph prints nothing, in any of its forms, and
    // serves what follows it: a kept call before it prints the meaning in
    // force there, one after it the new meaning.
    const std::string preamble = "\\newcommand{\\pet}{cat}";
    const std::string file = Export({"A \\QTO{pet}{\\pet}. \\renewcommand*{\\pet}[1][x]{dog} B \\QTO{pet}{\\pet}.",
                                     "One \\def\\twice#1{#1#1} two \\global\\let\\a=\\b three \\newenvironment{qq}{Q}{E} four "
                                     "\\iffalse hidden\\fi five"},
                                    "worked.cst", preamble);
    for (const char* text : {"\\s0 A cat. B dog.\\par", "\\s0 One two three four five\\par"})
        EXPECT_NE(file.find(text), std::string::npos) << text << "\n" << file;
    for (const char* leak : {"[x]", "#1", "hidden", "=\\b", "Q"}) EXPECT_EQ(file.find(leak), std::string::npos) << leak << "\n" << file;
}

TEST_F(RtfWriterTest, TextTheReaderKeptAsTex)
{
    // What TeX prints of text the reader kept or a macro's expansion: a
    // name made characters by \string, xspace's blank by what follows,
    // a link's words without its address, a text symbol's character, the
    // words of a group, and nothing of a formula that sets only space.
    struct Case {
        const char* body;
        const char* rtf;
    };
    const Case cases[] = {
        {"the \\QTO{string}{\\string\\nonumber} and \\QTO{string}{\\string x}", "the \\\\nonumber and x"},
        {"A\\QTO{xspace}{\\xspace }b, A\\QTO{xspace}{\\xspace }. A\\QTO{xspace}{\\xspace {grp}} A\\QTO{xspace}{\\xspace }",
         "A b, A. Agrp A"},
        {"\\QEXP{x\\xspace}y \\QEXP{x\\xspace}) \\QEXP{\\QEXP{x\\xspace}}z", "x y x) x z"},
        {"\\QEXP{\\href{mailto:a@b.org}{mail a@b.org} here}", "mail a@b.org here"},
        {"\\QEXP{a\\textemdash b\\textquoteright s}", "a\\uc0\\u8212 b\\uc0\\u8217 s"},
        {"\\QTO{thanks}{\\thanks{About \\textsf{cases} v3}}", "{\\chftn{\\footnote\\chftn About cases v3\\par}}"},
        {"a$\\!$b $\\quad \\,$c", "a  b   c"},  // blanks around a formula stand
        // LaTeX's own text symbols print their characters, kept alone or in an expansion.
        {"\\QTO{textcopyright}{\\textcopyright{}} 2020 \\QEXP{by \\textdagger\\ us}", "\\uc0\\u169  2020 by \\uc0\\u8224  us"},
        // A space a blank wide or wider keeps the words apart, starred or not,
        // in the text and in an expansion; a thinner one joins them.
        {"Name\\hspace*{2em}Sign\\hspace{1cm}Date\\hspace*{0pt}d", "Name Sign Dated"},
        {"\\QEXP{Place\\hspace*{3em}Seal\\hspace*{.1pt}s}", "Place Seals"},
        // A comment line in kept text prints nothing, its line end with it.
        {"\\QTO{unknownenv}{Keep calm!\n%%That ought to keep him busy\n  % and this\nDone.}", "Keep calm! Done."},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.body), c.rtf) << c.body;
}

TEST_F(RtfWriterTest, DocumentMacrosInLabelsPrintTheirText)
{
    // The reader leaves a document macro in an item's label as written.
    const std::string file = Export({"\\QIT{\\QLS{\\opt{subnum}}}Force all."}, "worked.cst", "\\newcommand*{\\opt}[1]{\\textbf{[#1]}}");
    EXPECT_NE(file.find("{\\b [subnum]} Force all."), std::string::npos) << file;
}

TEST_F(RtfWriterTest, CitationsOfAmsrefs)
{
    // amsrefs' note after a star goes inside the brackets, as \cite[note]
    // sets it, and \cites is one list of its keys; without amsrefs a star
    // is only a star.
    const std::string body = "see \\QCITE{cite}{}{KS}*\\QTR{group}{III, 1} and \\QTO{cites}{\\cites{Q1,Q2}}.";
    const std::string with = Export({body}, "worked.cst", "", "\\documentclass{amsart}", "\\usepackage{amsrefs}");
    EXPECT_NE(with.find("see [KS, III, 1] and [Q1,Q2]."), std::string::npos) << with;
    const std::string without = Export({body}, "worked.cst", "", "\\documentclass{amsart}", "\\usepackage{amsmath}");
    EXPECT_NE(without.find("see [KS]*"), std::string::npos) << without;
}

TEST_F(RtfWriterTest, ListingsInsideKeptTextAreTheirLines)
{
    // A verbatim environment inside a kept box prints its lines as they
    // stand: braces, a formula's signs and a display's TeX are characters,
    // each line a line of its own in the typewriter style; a brace the
    // reader marked as unpaired is the brace.
    const std::string file = Export(
        {"Before \\QTO{minipage}{\\begin{minipage}{5cm}\n\\begin{verbatim}\n@book{A,\n  note = {$x$ \\[y\\]}\n}\n"
         "\\QOB{}open\n\\end{verbatim}\n\\end{minipage}} after."});
    EXPECT_NE(file.find("\\line @book\\{A,\\line   note = \\{$x$ \\\\[y\\\\]\\}\\line \\}\\line \\{open\\line "), std::string::npos)
        << file;
    EXPECT_NE(file.find(" after."), std::string::npos) << file;
    EXPECT_EQ(file.find("\\object"), std::string::npos) << file;
}

TEST_F(RtfWriterTest, DefinitionsShownInAListingDefineNothing)
{
    // A manual shows a definition in a listing (\let\overbrace\aoverbrace):
    // its lines are characters, and the kept call after it keeps its meaning.
    for (const char* listing : {"lstlisting", "verbatim", "Verbatim*"}) {
        const std::string kept = std::string("\\QTO{") + listing + "}{\\begin{" + listing + "}\n\\renewcommand{\\pet}{dog}\n\\end{" +
                                 listing + "}\n}";
        const std::string file = Export({"A " + kept + " B \\QTO{pet}{\\pet}."}, "worked.cst", "\\newcommand{\\pet}{cat}");
        EXPECT_NE(file.find("B cat."), std::string::npos) << listing << "\n" << file;
        EXPECT_EQ(file.find("B dog."), std::string::npos) << listing << "\n" << file;
    }
}

TEST_F(RtfWriterTest, OwnMacrosInTitlesAndHeadings)
{
    // The reader leaves the document's own macros as written in front
    // matter and headings: their text prints as LaTeX prints it (a macro
    // defined after the \title that uses it, too); a conditional its
    // argument decides prints its branch (x is not \empty).
    const std::string preamble =
        "\\title{On \\pkg{gadget}}\n\\newcommand{\\pkg}[1]{\\textsf{#1}}\n\\newcommand{\\fn}[1]{\\texttt{#1}}\n"
        "\\newcommand{\\env}[1]{{\\normalfont\\texttt{#1}}}\\newcommand{\\eval}[1]{\\ifx#1\\empty none\\else #1\\fi}";
    const std::string makeTitle = "048<p type=\"texpara\" tag=\"Body Text\" et=\"f_11\" >";
    struct Case {
        std::string token;
        std::string written;
    };
    const Case cases[] = {
        // \textsf is a styled run (the style file has no sans serif style:
        // a plain group).
        {makeTitle, "On {gadget}\\par "},
        {"047<p type=\"texpara\" tag=\"Body Text\" et=\"f_1\" >File \\fn{a.tex}", "File {\\f2\\fs22 \\cs15 a.tex}\\par"},
        {"036<p type=\"texpara\" tag=\"section\" >Tests of \\env{align}", "Tests of {\\f2\\fs22 \\cs15 align}\\par"},
        {"036<p type=\"texpara\" tag=\"section\" >Value \\eval{x}", "Value x\\par"},
    };
    for (const Case& c : cases) {
        const std::string file = Export({c.token, "Body."}, "documents.cst", preamble);
        EXPECT_NE(file.find(c.written), std::string::npos) << c.written << " in\n" << file;
    }
}

TEST_F(RtfWriterTest, WithoutStyleFile)
{
    const std::string file = Export({"text"}, "missing.cst");
    // Without tags nothing is body text: the paragraph is a run of its own
    // tag, written as an environment with an empty lead-in.
    EXPECT_EQ(file, "{\\rtf\\ansi \\ftnbj\n{\\*\\listtable\n}\n{\\*\\listoverridetable\n}\n"
                    "{{\\fs0   }{\\pard text\\par}\n}}");
}

TEST_F(RtfWriterTest, CancelLeavesNoFile)
{
    RtfSetEscapeTest([] { return true; });
    EXPECT_EQ(Export({"one", "two"}), "");
    EXPECT_TRUE(fs::is_empty(dir_)) << "neither the file nor a temporary one remains";
    EXPECT_EQ(g_progress.back(), "Export cancelled");
}

// Lists, a theorem, a table and a note, compared with a file read by eye
// (LW_UPDATE_GOLDEN=1 writes it anew).
TEST_F(RtfWriterTest, BlocksGolden)
{
    const std::string h = "000<p type=\"texpara\" tag=\"Body Text\"";
    const std::vector<std::string> tokens = {
        "000<p type=\"texpara\" tag=\"section\" >Blocks",
        h + " et=\"itemize\" >\\QIT{\\QLS{}}First item.",
        h + " et=\"itemize\" et=\"enumerate\" >\\QIT{\\QLN\\QLS{}}Nested one.",
        h + " et=\"itemize\" et=\"enumerate\" >\\QIT{\\QLN\\QLI{}}Nested two.",
        h + " et=\"itemize\" >\\QIT{\\QLI{}}Second item.",
        h + " et=\"itemize\" >More of the second item.",
        h + " et=\"theorem\" >\\QIT{\\QLS{}}Every theorem has a lead-in.",
        h + " et=\"enumerate\" >\\QIT{\\QLS{}}Counted.",
        h + " >A table\\TABLE{2,2}{c}\\VR{}\\HR{}\\CELL{Name}\\CELL{Value}\\CELL[2]{Both columns} and a "
            "note\\FOOTNOTE{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >The note.}"
            "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >\\QIT{\\QLS{}}Listed in the note.}}.",
        "000<p type=\"texpara\" tag=\"quote\" >Quoted.",
    };
    const std::string file = Export(tokens, "documents.cst");
    const fs::path golden = fs::path(LW_TESTDATA_DIR) / "rtfemit" / "blocks.rtf";
    if (std::getenv("LW_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << file;
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(file, expected.str());
}

TEST_F(RtfWriterTest, UnwritableFileIsAFailedExport)
{
    // The target's folder vanishes while the export is open: the file cannot
    // be made, and the close says so instead of reporting success.
    const fs::path folder = dir_ / "gone";
    fs::create_directory(folder);
    ASSERT_EQ(
        RtfOpenOutput(FileSpec(TextString((folder / "out.rtf").string().c_str())), FileSpec(), TextString(), TextString(), TextString()),
        1);
    fs::remove_all(folder);
    int count = 0;
    EXPECT_EQ(RtfCloseOutput(&count), -1);
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A class's or package's command or environment kept as written is
// written with the arguments its definition prints and none of those it
// does not (a space, a list of options, the star it looks for); the head
// defines them here, with conditionals no expansion decides.
TEST_F(RtfWriterTest, KeptCommandsWriteOnlyTheArgumentsTheirDefinitionsPrint)
{
    const std::string head = "\\newcommand{\\gap}[1][\\fill]{\\ifvmode\\else\\par\\fi\\vspace{#1}}"
                             "\\newcommand{\\ask}[2][]{\\setkeys[Q]{local}{#1}\\ifvmode\\fi\\textbf{#2}}"
                             "\\newenvironment{sheet}[1][]{\\setkeys[S]{global}{#1}\\ifvmode\\fi}{}";
    const std::string file = Export({"A \\QTO{gap}{\\gap[2.5in]} B \\QTO{ask}{\\ask[pq=2mm]{Why?}}", "\\QTO{sheet}{[lq=90mm] }Words"},
                                    "worked.cst", head);
    EXPECT_NE(file.find("Why?"), std::string::npos) << file;
    EXPECT_NE(file.find("Words"), std::string::npos) << file;
    for (const char* absent : {"2.5in", "pq=", "lq="}) EXPECT_EQ(file.find(absent), std::string::npos) << absent << "\n" << file;
}
