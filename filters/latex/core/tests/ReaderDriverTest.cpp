// The reader driver, the construct dispatch and the note and document
// commands, driven in process through the filter's open, token and close
// bodies on small documents written at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "ReaderDriver.h"
#include "TextString.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader = "038<p type=\"texpara\" tag=\"Body Text\" >";
const std::string kHeaderEt = "051<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >";

std::string Header(const std::string& tag)
{
    std::string h = "000<p type=\"texpara\" tag=\"" + tag + "\" >";
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(h.size()));
    h.replace(0, 3, digits);
    return h;
}

// A paragraph inside an environment level (a list, a block environment).
std::string HeaderIn(const std::string& tag, const std::string& environment)
{
    std::string h = "000<p type=\"texpara\" tag=\"" + tag + "\" et=\"" + environment + "\" >";
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(h.size()));
    h.replace(0, 3, digits);
    return h;
}

struct Token {
    int code;
    std::string text;
    std::string part;
};

struct ReadResult {
    int kind = 0;
    std::vector<Token> tokens;  // 7777 tokens left out
    int finalCode = -1;
    std::vector<std::pair<int, std::string>> frontMatter;
    std::vector<TokenMark> marks;
    FilterInfo* info = nullptr;
};

class ReaderDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lw_reader_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        int value = 0;
        CloseFilterFile(kFilterRead, &value);
        fs::remove_all(dir_);
    }

    // Reads a whole file; the reader stays open (for the hand-outs) until
    // the next read or the end of the test.
    ReadResult ReadFile(const std::string& content, const std::string& name = "doc.tex")
    {
        int value = 0;
        CloseFilterFile(kFilterRead, &value);
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        ReadResult result;
        const FileSpec settings(TextString((dir_ / "latex.dat").string().c_str()));
        result.kind = OpenFilterFile(FileSpec(TextString(path.string().c_str())), settings, kFilterRead, TextString(), TextString(),
                                     &options_, &host_, TextString());
        if (result.kind <= 0) return result;
        for (int n = 0; n < 1000; ++n) {
            TokenRecord* token = NextReaderToken();
            result.finalCode = token->code;
            for (const TokenMark& mark : token->marks) result.marks.push_back(mark);
            if (token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
            if (token->code == kTokenEmpty) continue;
            result.tokens.push_back({token->code, std::string(token->text->GetData(), token->text->GetLength()), token->part.str()});
        }
        HandOutDocInfo(&result.info);
        for (TextNode* node = HandOutFrontMatter(); node != nullptr; node = node->next) {
            result.frontMatter.emplace_back(node->code,
                                            node->text ? std::string(node->text, static_cast<std::size_t>(node->length)) : std::string());
        }
        return result;
    }

    ReadResult ReadBody(const std::string& body, const std::string& documentClass = "article")
    {
        return ReadFile("\\documentclass{" + documentClass + "}\n\\begin{document}\n" + body + "\n\\end{document}\n");
    }

    static std::vector<std::string> Texts(const ReadResult& result)
    {
        std::vector<std::string> texts;
        for (const Token& token : result.tokens) texts.push_back(token.text);
        return texts;
    }

    fs::path dir_;
    FilterOptions options_;
    ByteBuffer host_;
};

TEST_F(ReaderDriverTest, ParagraphStructure)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"blank lines make no tokens", "\n\nOne.\n\n\n\nTwo.\n\n", {kHeader + "One.", kHeader + "Two."}},
        {"lines of a paragraph join", "One\nline.\n", {kHeader + "One line."}},
        {"heading with a short title", "\\section[Short]{Long title}\nText.", {Header("section") + "[Short]Long title", kHeader + "Text."}},
        {"heading inside a paragraph ends it",
         "Before \\section{Title} after.",
         {kHeader + "Before", Header("section") + "Title", kHeader + "after."}},
        {"starred heading", "\\subsection*{Star}", {Header("subsection*") + "Star"}},
        // The blank is the title's: TeX sets it in the contents line too.
        {"heading title ending in a blank",
         "\\subsection{Rounding value }\nText. \n",
         {Header("subsection") + "Rounding value ", kHeader + "Text."}},
        {"heading inside a paragraph, then a blank",
         "Before \\section{Title} after. ",
         {kHeader + "Before", Header("section") + "Title", kHeader + "after."}},
        {"verb", "See \\verb|a b| here.", {kHeader + "See \\QTv{3}{a b} here."}},
        {"verb with a lone brace", "A \\verb|a}b| and more text here.", {kHeader + "A \\QTv{3}{a}b} and more text here."}},
        {"verb with blanks before its delimiter",
         "A \\verb |a{b| and \\verb* +c d+ here.",
         {kHeader + "A \\QTv{3}{a{b} and \\QTvs{3}{c d} here."}},
        // A saved file has CR LF line ends: verbatim lines keep them.
        {"verbatim lines ending in CR LF",
         "\\begin{verbatim}\r\na b\r\n  c\r\n\\end{verbatim}\r\n",
         {Header("verbatim") + "a\\ b\r\n\\ \\ c\r\n"}},
        // LaTeX's verbatim prints what follows its \begin on the line, and
        // may end there: the paragraphs after it are read as usual.
        {"verbatim ending on its opening line",
         "E.g.:\n\\begin{verbatim}  a b  \\end{verbatim}\n\n$x$ after.",
         {kHeader + "E.g.:", Header("verbatim") + "\\ \\ a\\ b\\ \\ ", kHeader + "$x$ after."}},
        {"verbatim whose opening line holds its first line",
         "\\begin{verbatim}a\nb\n\\end{verbatim}\nAfter.",
         {Header("verbatim") + "a\r\nb\r\n", kHeader + "\\QCOM{00003}{%\r\n}\\noindent After."}},
        // What the writer would not put back by itself is marked: an
        // empty line after text, a second environment right after one of
        // its name. After an environment of another kind or another name,
        // or with no empty line after text, nothing is.
        {"verbatim after text and an empty line",
         "One.\n\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nTwo.",
         {kHeader + "One.", Header("verbatim") + "\\QTO{par}{}x\r\n", kHeader + "Two."}},
        {"verbatim environments in a row",
         "\\begin{verbatim}\nx\n\\end{verbatim}\n\n\\begin{verbatim}\ny\n\\end{verbatim}\n"
         "\\begin{verbatim}\nz\n\\end{verbatim}\n\\begin{verbatim*}\nw\n\\end{verbatim*}\n\nTwo.",
         {Header("verbatim") + "x\r\n", Header("verbatim") + "\\QTO{par}{}y\r\n", Header("verbatim") + "\\QTO{verbatim}{}z\r\n",
          Header("verbatim*") + "w\r\n", kHeader + "Two."}},
        // A listing that opens a shape takes the paragraph's one tag: the
        // shape is an environment level around it, a declaration made
        // before it stays as written, and words right after the shape's end
        // (or a list's whose last paragraph is a listing) go on unindented.
        {"listing opening a quotation",
         "Lead:\n\\begin{quote}\n\\begin{verbatim}\nx\n\\end{verbatim}\n\\end{quote}\nAfter.",
         {kHeader + "Lead:\\QCOM{00003}{%\r\n}", HeaderIn("verbatim", "quote") + "x\r\n",
          kHeader + "\\QCOM{00003}{%\r\n}\\noindent After."}},
        {"declaration before a listing opening a shape",
         "\\begin{flushleft}\n\\small\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nB\n\\end{flushleft}",
         {HeaderIn("Body Text", "flushleft") + "\\small", HeaderIn("verbatim", "flushleft") + "x\r\n",
          HeaderIn("Body Text", "flushleft") + "B"}},
        // One ending a shape's paragraph sets the paragraphs after it up to
        // the shape's end, a listing among them: kept as written there.
        {"declaration ending a paragraph of a shape",
         "\\begin{flushleft}\n\\small\n\nA\n\\begin{verbatim}\nx\n\\end{verbatim}\n\\end{flushleft}",
         {Header("flushleft") + "\\small", Header("flushleft") + "A", HeaderIn("verbatim", "flushleft") + "\\QTO{shape}{}x\r\n"}},
        // A listing further on in a shape: the paragraphs before keep the
        // shape as their tag, the listing's level goes on from them (an
        // empty line before it is the shape's own); one opening a second
        // shape right after the first does not.
        {"listing after a paragraph of a shape",
         "\\begin{flushleft}\nA\n\n\\begin{verbatim}\nx\n\\end{verbatim}\nB\n\\end{flushleft}",
         {Header("flushleft") + "A", HeaderIn("verbatim", "flushleft") + "\\QTO{shape}{}\\QTO{par}{}x\r\n",
          HeaderIn("Body Text", "flushleft") + "\\QCOM{00003}{%\r\n}\\noindent B"}},
        {"listing after a shape whose last paragraph ends at an empty line",
         "\\begin{center}\nA\n\n\\end{center}\n\\begin{verbatim}\nx\n\\end{verbatim}\n",
         {Header("center") + "A", Header("verbatim") + "x\r\n"}},
        {"listing opening a second shape",
         "\\begin{flushleft}\nA\n\\end{flushleft}\n\\begin{flushleft}\n\\begin{verbatim}\nx\n\\end{verbatim}\n"
         "\\end{flushleft}",
         {Header("flushleft") + "A", HeaderIn("verbatim", "flushleft") + "x\r\n"}},
        {"list whose last paragraph is a listing",
         "\\begin{itemize}\n\\item A\n\\begin{verbatim}\nx\n\\end{verbatim}\n\\end{itemize}\nAfter.",
         {kHeaderEt + "\\QIT{\\QLS{}}A", HeaderIn("verbatim", "itemize") + "x\r\n", kHeader + "\\QCOM{00003}{%\r\n}\\noindent After."}},
        {"verbatim after a list and an empty line",
         "\\begin{itemize}\n\\item A.\n\\end{itemize}\n\n\\begin{verbatim}\nx\n\\end{verbatim}\n\nTwo.",
         {"051<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >\\QIT{\\QLS{}}A.", Header("verbatim") + "x\r\n", kHeader + "Two."}},
        {"a declaration in force takes no verbatim text",
         "\\small\nOne.\n\\begin{verbatim}\n x\n\\end{verbatim}\nTwo.",
         {kHeader + "\\small One.", Header("verbatim") + "\\ x\r\n", kHeader + "\\QCOM{00003}{%\r\n}\\noindent Two."}},
        {"a backslash at a line end is a control space", "A\\\nb \\TeX\\\r\nc.", {kHeader + "A\\ b \\QTO{TeX}{\\TeX}\\ c."}},
        {"verbatim lines ending in LF", "\\begin{verbatim}\na b\n  c\n\\end{verbatim}\n", {Header("verbatim") + "a\\ b\r\n\\ \\ c\r\n"}},
        {"braced group", "A {b c} d.", {kHeader + "A \\QTR{group}{b c} d."}},
        // TeX keeps a group open over an empty line: its braces are kept
        // as commands where they stand.
        {"unclosed group goes on over the paragraph end", "A {b c\n\nNext.", {kHeader + "A \\QTO{bgroup}{\\bgroup}b c", kHeader + "Next."}},
        // "\newline" would add a fill that pushes a ragged-left line left.
        {"row end under a ragged declaration",
         "{\\raggedleft A \\\\ B\\par}\n\nC\\\\ D",
         {kHeader + "\\QTO{bgroup}{\\bgroup}\\QTO{raggedleft}{\\raggedleft }A \\\\ B", kHeader + "\\QTO{egroup}{\\egroup{}}",
          kHeader + "C\\newline D"}},
        // In a verse "\\" starts a line of its own (a line that runs on is
        // indented); an empty line in a kept command's argument is a \par.
        {"row end in a verse; an empty line in a kept argument",
         "\\begin{verse}\nA \\\\\nB\n\\end{verse}\n"
         "\\parbox{2cm}{One\n\ntwo}",
         {Header("verse") + "A \\\\ B", kHeader + "\\QTO{parbox}{\\parbox{2cm}{One \\par two}}"}},
        {"character command at a line end",
         "See \\S\nC.8, \\S\n\nNext \\S C.10.",
         {kHeader + "See \\U{a7}C.8, \\U{a7}", kHeader + "Next \\U{a7}C.10."}},
        {"group closed in a later paragraph",
         "A {\\itshape b\n\nc\n\\par d} e\n\n{f\n\n}\nNext.",
         {kHeader + "A \\QTO{bgroup}{\\bgroup}\\QTO{itshape}{\\itshape }b", kHeader + "c", kHeader + "d\\QTO{egroup}{\\egroup{}} e",
          kHeader + "\\QTO{bgroup}{\\bgroup}f", kHeader + "\\QTO{egroup}{\\egroup{}} Next."}},
        {"editor tag", "\\QTP{Heading}\nTagged.", {Header("Heading") + "Tagged."}},
        {"bibliography without style", "\\bibliography{refs}", {kHeader + "\\QBIBTEX{BIBTEX}{plain,refs}"}},
        {"bibliography with style", "\\bibliographystyle{alpha}\n\\bibliography{a,b}", {kHeader + "\\QBIBTEX{BIBTEX}{alpha,a,b}"}},
        {"bold", "\\bold{x y}", {kHeader + "\\QTR{bf}{x y}"}},
        {"declaration open at the end of the document", "\\small Last", {kHeader + "\\small Last"}},
        {"declaration inside a group is a run", "{\\small Last}", {kHeader + "\\QTR{small}{Last}"}},
        // TeX skips the line end after the declaration's name with the
        // next line's indentation.
        {"declaration that ends its line",
         "big points ({\\tt\n  bp}), {\\em\tword} and {\\bf\n\nnext}",
         {kHeader + "big points (\\QTR{tt}{bp}), \\QTR{em}{word} and", kHeader + "\\QTR{bf}{next}"}},
        {"unknown environment nested in itself",
         "\\begin{foo}\na \\begin{foo} b \\end{foo} c\n\\end{foo}",
         {kHeader + "\\QTO{foo}{\\begin{foo}\r\na \\begin{foo} b \\end{foo} c\r\n\\end{foo}\r\n}"}},
        // TeX reads such an environment's text as it stands when its braces
        // pair only across two of them; a commented-out \begin opens nothing.
        {"unknown environment with a brace that does not pair",
         "\\begin{foo}\n\\a{%\n\\end{foo}\n\\begin{foo}\n}\\b\n\\end{foo} after",
         {kHeader + "\\QTO{foo}{\\begin{foo}\r\n\\a\\QOB{}%\r\n\\end{foo}\r\n} "
                    "\\QTO{foo}{\\begin{foo}\r\n\\QCB{}\\b\r\n\\end{foo}} after"}},
        // A list with no empty line before it goes on from the paragraph:
        // the paragraph ends in a lone comment sign, joined to comment
        // lines that end it, and one already there is not doubled.
        {"list without an empty line before it",
         "Lead:\n\\begin{itemize}\\item A\\end{itemize}",
         {kHeader + "Lead:\\QCOM{00003}{%\r\n}", kHeaderEt + "\\QIT{\\QLS{}}A"}},
        {"list after comment lines",
         "Lead. % a\n% b\n\\begin{itemize}\\item A\\end{itemize}",
         {kHeader + "Lead. \\QCOM{00013}{% a\r\n% b\r\n%\r\n}", kHeaderEt + "\\QIT{\\QLS{}}A"}},
        {"list after a comment sign",
         "Lead:%\n\\begin{itemize}\\item A\\end{itemize}",
         {kHeader + "Lead:\\QCOM{00003}{%\r\n}", kHeaderEt + "\\QIT{\\QLS{}}A"}},
        // A line end and the next line's indentation are one blank; so
        // are the blanks after "\[" (mathematics skips them).
        {"kept command, then an indented line", "\\foo{a}\n   \\baz{b}", {kHeader + "\\QTO{foo}{\\foo{a}} \\QTO{baz}{\\baz{b}}"}},
        {"display whose text starts on the next line", "\\[\nx\n\\]", {kHeader + "\\EQN{6}{1}{}{0}{\\RD{\\CELL{x }}{1}{}{}{}}"}},
        {"commented-out begin inside an unknown environment",
         "\\begin{foo}\n%\\begin{foo}\n\\end{foo}\n\nAfter.",
         {kHeader + "\\QTO{foo}{\\begin{foo}\r\n%\\begin{foo}\r\n\\end{foo}\r\n}", kHeader + "After."}},
        // A declaration inside an environment lasts to its end: the
        // environment's paragraphs after an empty line keep their tag; one
        // ending a paragraph stays as written (a group around each
        // paragraph's text would end before the paragraph, which TeX then
        // sets at the other size's line spacing).
        {"declaration and an empty line in a quotation",
         "\\begin{quote}\n\\small\n\nA\n\nB\n\\end{quote}",
         {Header("quote") + "\\small", Header("quote") + "A", Header("quote") + "B"}},
        // A paragraph has one tag: an inner shape is kept as written.
        {"centred lines inside a quotation",
         "\\begin{quote}\nA\n\\begin{center}\nB\n\\end{center}\nC\n\\end{quote}",
         {Header("quote") + "A \\QTO{center}{\\begin{center}\r\nB\r\n\\end{center}\r\n} C"}},
        {"group over an empty line in a quotation",
         "\\begin{quote}\n{\\bf A\n\nB}\n\\end{quote}",
         {Header("quote") + "\\QTR{bf}{A}", Header("quote") + "\\QTR{bf}{B}"}},
        // Before a list's first item a declaration sets the whole list
        // (spacing and labels): it stays as written.
        {"declaration before the first item",
         "\\begin{itemize}\n\\small\n\n\\item A\n\\small B\n\\end{itemize}",
         {kHeaderEt + "\\small", kHeaderEt + "\\QIT{\\QLS{}}A \\QTR{small}{B}"}},
        // The caption above the table stays above it when a note's text
        // follows the table.
        {"caption above a table with a note after it",
         "\\begin{table}\n\\caption{C}\n\\begin{tabular}{l}\na\\footnotemark[1]\\\\\n\\end{tabular}\n"
         "\\footnotetext[1]{N}\n\\end{table}",
         {kHeader + "\\FRAME{f    xT }{}{}{}{\\Qct{C}}{}{}{\\PARA{" + kHeader +
          "\\TABLE{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{ ,}\\CELL{a\\FOOTNOTE[1]{m}{\\PARA{" + kHeader + "}}} \\FOOTNOTE[1]{t}{\\PARA{" +
          kHeader + "N}}}}"}},
        // The text commands the writer writes characters as read back as
        // the characters; in mathematics a command stays as written.
        {"text commands of characters",
         "a\\textperiodcentered{} b\\dag\\ c\\i{} $\\dag$",
         {kHeader + "a\\U{b7}{} b\\U{2020}\\ c\\U{131}{} $\\dag$"}},
        // "\\\\" right after a control word may be its argument: kept as
        // written (after \\string with it, as the name it prints);
        // elsewhere it is the line break.
        {"row end after a control word",
         "(\\foo\\\\) and \\string\\\\ and a line\\\\\nNext \\\\[2pt] more `\\\\.",
         {kHeader + "(\\QTO{foo}{\\foo}\\\\) and \\QTO{string}{\\string\\\\} and a line\\newline Next "
                    "\\newline{2pt} more `\\\\."}},
        // A control word without arguments right after an unknown one may
        // be its argument: kept as written (a manual's "\\cmd\\bibitem,").
        {"command name after an unknown command",
         "single \\cmd\\bibitem, and \\cmd\\mathcal. F \\ie\\emph{x} $\\left\\vert\\sum_j x\\right\\vert$",
         {kHeader + "single \\QTO{cmd}{\\cmd}\\QTO{bibitem}{\\bibitem,} and \\QTO{cmd}{\\cmd}"
                    "\\QTO{mathcal}{\\mathcal.} F \\QTO{ie}{\\ie}\\QTR{em}{x} $\\left\\vert\\sum_j x\\right\\vert$"}},
        // A short name between full stops right after an unknown command in
        // a formula chooses a package's variant of it: kept with the call
        // (its prime is no superscript); a lone full stop, or one in the
        // text, is not.
        {"variant name after an unknown command in a formula",
         "Rate $\\diff.D'.\\rho t$, $\\eps.$ and $\\eps. x'.$, \\ie.e. too.",
         {kHeader + "Rate $\\QTO{diff}{\\diff.D'.}\\rho t$, $\\QTO{eps}{\\eps}.$ and $\\QTO{eps}{\\eps}. x^{\\prime }.$, "
                    "\\QTO{ie}{\\ie}.e. too."}},
        // A caption below a short picture stays below with its label after it.
        {"caption below with its label after it",
         "\\begin{figure}\n\\centering\n\\pic\n\\caption{C} \\label{fig:long-name}\n\\end{figure}",
         {kHeader + "\\FRAME{f    xF }{}{}{}{\\Qcb{C}}{\\Qlb{fig:long-name}}{}{\\PARA{" + kHeader +
          "\\QTO{centering}{\\centering }\\QTO{pic}{\\pic }}}"}},
        // A caption under the declarations that open the float is marked
        // so; one before them, or after a group they closed, is not.
        {"caption under the declarations of a float",
         "\\begin{table}\n\\centering\\small\n\\caption{C}\nThe table's own text.\n\\end{table}",
         {kHeader + "\\FRAME{f    xT D}{}{}{}{\\Qct{C}}{}{}{\\PARA{" + kHeader +
          "\\QTO{centering}{\\centering}\\QTR{small}{ The table's own text.}}}"}},
        {"caption before the declarations of a float",
         "\\begin{table}\n\\caption{C}\n\\centering\\small\nT\n\\end{table}",
         {kHeader + "\\FRAME{f    xT }{}{}{}{\\Qct{C}}{}{}{\\PARA{" + kHeader + "\\QTO{centering}{\\centering}\\QTR{small}{T}}}"}},
        {"caption after a group of a float",
         "\\begin{table}\n\\centering{\\small T}\n\\caption{C}\n\\end{table}",
         {kHeader + "\\FRAME{f    xT }{}{}{}{\\Qcb{C}}{}{}{\\PARA{" + kHeader + "\\QTO{centering}{\\centering}\\QTR{small}{T}}}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadBody(c.body);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        EXPECT_EQ(Texts(result), c.tokens);
    }
}

TEST_F(ReaderDriverTest, NotesAreGatheredIntoTheirParagraph)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"numbered footnote", "Text\\footnote[3]{x} more.", {kHeader + "Text\\FOOTNOTE[3]{b}{\\PARA{" + kHeader + "x}} more."}},
        {"note of two paragraphs",
         "A\\footnote{one\n\ntwo} b.",
         {kHeader + "A\\FOOTNOTE{b}{\\PARA{" + kHeader + "one}\\PARA{" + kHeader + "two}} b."}},
        {"empty paragraph inside a note leaves nothing",
         "A\\footnote{one\n\n\n\n} b.",
         {kHeader + "A\\FOOTNOTE{b}{\\PARA{" + kHeader + "one}} b."}},
        // The text of an earlier mark is kept as a note of its own.
        {"mark and later text",
         "A\\footnotemark{} b\\footnotetext{x} c.",
         {kHeader + "A\\FOOTNOTE{m}{\\PARA{" + kHeader + "}}{} b\\FOOTNOTE{t}{\\PARA{" + kHeader + "x}} c."}},
        // A note that ends before any paragraph of its own is not the
        // document's end, and the text after it stays.
        {"empty note", "A\\footnote{} b.\n\nNext.", {kHeader + "A\\FOOTNOTE{b}{} b.", kHeader + "Next."}},
        {"margin note", "A\\marginpar{m} b.", {kHeader + "A\\marginpar{\\PARA{" + kHeader + "m}} b."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadBody(c.body);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        EXPECT_EQ(Texts(result), c.tokens);
    }
}

TEST_F(ReaderDriverTest, FrontMatterGoesToItsList)
{
    const ReadResult result = ReadBody("\\title{T}\n\\author{A \\and B}\n\\begin{abstract}\nAbs.\n\\end{abstract}\n\nBody.", "amsart");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    ASSERT_EQ(result.tokens.size(), 2u);
    EXPECT_EQ(result.tokens[0].part, "Abstract");
    EXPECT_EQ(result.tokens[0].text, "052<p type=\"texpara\" tag=\"Body Text\" et=\"abstract\" >Abs.");
    EXPECT_EQ(result.tokens[1].part, "");
    EXPECT_EQ(result.tokens[1].text, kHeader + "Body.");
    // Title, the two authors (split into one node each), the abstract.
    std::vector<int> codes;
    for (const auto& [code, text] : result.frontMatter) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{100, 101, 101, 110}));
    EXPECT_EQ(result.frontMatter[0].second, "T");
    EXPECT_EQ(result.frontMatter[1].second, "A");
    EXPECT_EQ(result.frontMatter[2].second, "B");
}

// The first item of each list starts it anew: two lists in a row stay two.
TEST_F(ReaderDriverTest, ListsCarryTheirEnvironmentTags)
{
    const ReadResult result = ReadBody(
        "\\begin{itemize}\n\\item One.\n\\item Two.\n\\end{itemize}\n\n\\begin{itemize}\\item Three.\\end{itemize}\nAfter.");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    const std::string listHeader = "051<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >";
    ASSERT_EQ(result.tokens.size(), 4u);
    EXPECT_EQ(result.tokens[0].text, listHeader + "\\QIT{\\QLS{}}One.");
    EXPECT_EQ(result.tokens[1].text, listHeader + "\\QIT{\\QLI{}}Two.");
    EXPECT_EQ(result.tokens[2].text, listHeader + "\\QIT{\\QLS{}}Three.");
    // Text right after a list, with no empty line, goes on unindented.
    EXPECT_EQ(result.tokens[3].text, kHeader + "\\QCOM{00003}{%\r\n}\\noindent After.");
}

// cleveref's \label takes the kind of its counter in brackets before the
// key: the key is the label's (its brackets were read as the key, and the
// rest printed as words: "section]").
TEST_F(ReaderDriverTest, ALabelsOptionalKindIsNoText)
{
    const ReadResult result = ReadFile("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                                       "\\begin{equation}\n  a^2 = b\\label[section]{pyth}\n\\end{equation}\n"
                                       "See \\label[section]{other}text.\n\\end{document}\n");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    ASSERT_EQ(Texts(result).size(), 1u);
    EXPECT_EQ(Texts(result)[0], kHeader + "\\EQN{ a^2 = b }{pyth} See \\QTSN{label}{other}text.");
}

// TeX goes on unindented after an environment built on a list (verbatim, a
// tag environment such as center or quote) when no empty line follows it;
// after an empty line, or before a command, it starts a paragraph as usual.
// Such a display with no empty line before it is part of the paragraph (no
// \partopsep above it): the paragraph before it ends in a comment sign.
TEST_F(ReaderDriverTest, ParagraphsAroundADisplayEnvironment)
{
    struct Case {
        const char* name;
        const char* body;
        const char* text;  // the last paragraph's text after its header
        bool first = false;  // the first paragraph's instead
    };
    const Case cases[] = {
        {"verbatim, next line", "\\begin{verbatim}\nx\n\\end{verbatim}\nAfter.", "\\QCOM{00003}{%\r\n}\\noindent After."},
        {"verbatim, same line", "\\begin{verbatim}\nx\n\\end{verbatim} After.", "\\QCOM{00003}{%\r\n}\\noindent After."},
        {"verbatim, empty line", "\\begin{verbatim}\nx\n\\end{verbatim}\n\nAfter.", "After."},
        {"tag environment, next line", "Lead.\n\\begin{boxed}\nIn.\n\\end{boxed}\n$x$ after.", "\\QCOM{00003}{%\r\n}\\noindent $x$ after."},
        {"tag environment, empty line", "Lead.\n\\begin{boxed}\nIn.\n\\end{boxed}\n\nAfter.", "After."},
        {"center, next line", "Lead.\n\\begin{center}\nIn.\n\\end{center}\nAfter.", "\\QCOM{00003}{%\r\n}\\noindent After."},
        {"quote, empty line", "Lead.\n\\begin{quote}\nIn.\n\\end{quote}\n\nAfter.", "After."},
        // Comment lines between are nothing to TeX.
        {"quote, comment line", "Lead.\n\\begin{quote}\nIn.\n\\end{quote}\n%c\nAfter.", "\\QCOM{00004}{%c\r\n}\\noindent After."},
        {"quote, comment line, empty line", "Lead.\n\\begin{quote}\nIn.\n\\end{quote}\n%c\n\nAfter.", "After."},
        {"list, comment line", "\\begin{itemize}\\item A.\n\\end{itemize}\n%c\nAfter.", "\\QCOM{00004}{%c\r\n}\\noindent After."},
        // A command that sets words goes on as they do; one that leaves
        // no text does not.
        {"list, font command", "\\begin{itemize}\\item A.\n\\end{itemize}\n\\emph{And} after.",
         "\\QCOM{00003}{%\r\n}\\noindent \\QTR{em}{And} after."},
        {"quote, accent", "Lead.\n\\begin{quote}\nIn.\n\\end{quote}\n\\'{e}t\\'{e}.", "\\QCOM{00003}{%\r\n}\\noindent \\U{e9}t\\U{e9}."},
        {"list, label", "\\begin{itemize}\\item A.\n\\end{itemize}\n\\label{a}After.", "\\QTSN{label}{a}After."},
        {"quote, then a heading", "\\begin{quote}\nIn.\n\\end{quote}\n\\section{S}", "S"},
        // A list's end seen earlier says nothing about a later paragraph.
        {"list, empty line", "\\begin{itemize}\\item A.\\end{itemize}\n\nAfter.", "After."},
        {"center inside a paragraph", "Lead\n\\begin{center}\nIn.\n\\end{center}\n", "Lead\\QCOM{00003}{%\r\n}", true},
        {"quote inside a paragraph", "Lead\n\\begin{quote}\nIn.\n\\end{quote}\n", "Lead\\QCOM{00003}{%\r\n}", true},
        {"center after an empty line", "Lead\n\n\\begin{center}\nIn.\n\\end{center}\n", "Lead", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadFile("\\documentclass{article}\n\\QTagDef{boxed}{150}{E}\n"
                                           "\\begin{document}\n" +
                                           std::string(c.body) + "\n\\end{document}\n");
        ASSERT_FALSE(result.tokens.empty());
        const std::string& text = c.first ? result.tokens.front().text : result.tokens.back().text;
        ASSERT_NE(text.find('>'), std::string::npos);
        EXPECT_EQ(text.substr(text.find('>') + 1), c.text);
    }
}

// Broken input is read to its end; every token is a paragraph with its
// header and the text around the fault survives.
TEST_F(ReaderDriverTest, BrokenInputKeepsTokensWhole)
{
    struct Case {
        const char* name;
        const char* body;
        const char* survives;
    };
    const Case cases[] = {
        {"stray brace inside a figure", "\\begin{figure}\n\\center}\n\\end{figure}\n\nText one.", "Text one."},
        {"unbalanced brace in an unknown environment", "\\begin{lcode}\n\\foo{a}{%\n\\end{lcode}\n\nText two.", "Text two."},
        {"label before any text", "\\label{a}Text three.", "Text three."},
        {"stray closing brace", "} Text four.", "Text four."},
        {"end of a list that never began", "\\end{itemize}\nText five.", "Text five."},
        {"end of a figure that never began", "\\end{figure}\nText six.", "Text six."},
        {"infix fraction in a group begun in an earlier paragraph", "${a \\over b\n\nText \\atop d}$ seven.", "seven."},
        {"list opened inside an argument", "\\email{x \\begin{itemize} y}\n\nText eight.", "Text eight."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadBody(c.body);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        bool found = false;
        for (const Token& token : result.tokens) {
            EXPECT_TRUE(token.text.size() >= 4 && token.text.compare(3, 2, "<p") == 0) << token.text;
            if (token.text.find(c.survives) != std::string::npos) found = true;
        }
        EXPECT_TRUE(found);
    }
}

// Declarations, groups and environments close the scopes they open: at
// the end of the document only the base scope is left.
TEST_F(ReaderDriverTest, ScopesDoNotPileUp)
{
    std::string body;
    for (int i = 0; i < 60; ++i) {
        body += "\\small Text {\\bf b \\it c} and \\begin{bf}e\\end{bf}.\n\n"
                "\\begin{itemize}\n\\item \\large x\n\\end{itemize}\n\n"
                "\\begin{table}\n\\centering\\footnotesize\nCell\n\\caption{C}\n\\end{table}\n\n"
                "A\\footnote{\\bf n} b.\n\n";
    }
    const ReadResult result = ReadBody(body);
    EXPECT_EQ(result.finalCode, kTokenEnd);
    EXPECT_EQ(result.tokens.size(), 60u * 4);
    EXPECT_LE(ReaderState().scopes->Depth(), 1);
    for (const Token& token : result.tokens) {
        // Every brace the reader wrote is closed again.
        int depth = 0;
        for (std::size_t i = 0; i < token.text.size(); ++i) {
            if (token.text[i] == '\\') ++i;
            else if (token.text[i] == '{') ++depth;
            else if (token.text[i] == '}') --depth;
            EXPECT_GE(depth, 0) << token.text;
        }
        EXPECT_EQ(depth, 0) << token.text;
    }
}

// A comment inside a front-matter argument is closed in the fragment it
// belongs to, not in the paragraph token that follows.
TEST_F(ReaderDriverTest, CommentInAFragmentStaysThere)
{
    const ReadResult result = ReadFile("u\\author{\\\\LaTeXparent%");
    EXPECT_EQ(result.kind, kDocumentChild);
    EXPECT_EQ(result.finalCode, kTokenEnd);
    for (const Token& token : result.tokens) {
        EXPECT_TRUE(token.text.size() >= 4 && token.text.compare(3, 2, "<p") == 0) << token.text;
        EXPECT_EQ(token.text.find('\0'), std::string::npos);
    }
}

TEST_F(ReaderDriverTest, LineBufferIsSizedFromTheFile)
{
    const std::string head = "\\documentclass{article}\n\\begin{document}\n";
    struct Case {
        std::size_t size;
        int lineBuffer;
    };
    const Case cases[] = {{100, 40960}, {0x20000, 0x20000 + 4096}, {2u << 20, 0x40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string document = head;
        std::string paragraph;
        for (int i = 0; i < 200; ++i) paragraph += "Words of a paragraph.\n";
        paragraph += "\n";
        while (document.size() + paragraph.size() + 40 < c.size) document += paragraph;
        document.resize(c.size - 16, ' ');
        document += "\n\\end{document}\n";
        const ReadResult result = ReadFile(document);
        EXPECT_EQ(result.finalCode, kTokenEnd);
        EXPECT_EQ(ReaderState().lineBufferSize, c.lineBuffer);
    }
}

// A paragraph that writes nothing (front matter before any text) does
// not end the document; a definition in the body stays where it stands.
TEST_F(ReaderDriverTest, ParagraphsWithoutTextDoNotEndTheDocument)
{
    const ReadResult result = ReadBody("\\title{T}\n\nFirst.\n\n\\newcommand{\\x}{y}\n\nLast \\x.");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    EXPECT_EQ(Texts(result), (std::vector<std::string>{kHeader + "First.", kHeader + "\\newcommand{\\x}{y}", kHeader + "Last y."}));
}

// A call of a macro the preamble defines stays as written where it prints
// plain text in running text (kept TeX the editor shows by its meaning), a
// delimited one up to its delimiter; in a formula, and where the expansion
// is more than text, the expansion is read.
TEST_F(ReaderDriverTest, CallsOfThePreamblesMacrosThatPrintTextAreKept)
{
    const ReadResult result = ReadFile(
        "\\documentclass{article}\n\\newcommand{\\pair}[2][0]{(#1,#2)}\n\\def\\swap#1#2{#2#1}\n"
        "\\def\\upto#1.{[#1]}\n\\newcommand{\\bold}[1]{\\textbf{#1}}\n"
        "\\newcommand{\\meta}[1]{\\textlangle\\textsl{#1}\\textrangle}\n\\begin{document}\n"
        "A \\swap{x}{y}, \\pair{a} and \\upto z. then $\\swap{1}{2}$ and \\bold{b}, \\texttt{\\meta{name}ref}.\n"
        "\\end{document}\n");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    ASSERT_EQ(Texts(result).size(), 1u);
    // In a text font command's argument too (it is read on its own).
    EXPECT_EQ(Texts(result)[0],
              kHeader + "A \\QTO{swap}{\\swap{x}{y}}, \\QTO{pair}{\\pair{a}} and \\QTO{upto}{\\upto z.} then $\\QTO{swap}{\\swap{1}{2}}$ "
                        "and \\QTR{bf}{b}, \\QTR{tt}{\\QTO{meta}{\\meta{name}}ref}.");
}

// In a formula a call of the document's own macro is kept as written too,
// whatever its expansion holds (the view draws the expansion, saving keeps
// the call: \vect{v} was saved as \mathbf{v}); a call whose expansion does
// not stand as a whole of its own is read as its expansion, as before.
TEST_F(ReaderDriverTest, CallsOfThePreamblesMacrosInAFormulaAreKept)
{
    const std::string preamble = "\\documentclass{article}\n\\newcommand{\\vect}[1]{\\mathbf{#1}}\n\\newcommand{\\R}{\\mathbb{R}}\n"
                                 "\\newcommand{\\eps}{\\varepsilon}\n\\newcommand{\\bb}{\\mathbb}\n"
                                 "\\newcommand{\\lp}{\\left(}\n\\newcommand{\\row}{a & b}\n\\newcommand{\\sq}{^2}\n"
                                 "\\newcommand{\\abs}[1]{\\left\\lvert#1\\right\\rvert}\n\\def\\loop{\\loop}\n\\begin{document}\n";
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"$\\vect{v}\\in\\R^n$", "$\\QTO{vect}{\\vect{v}}\\in\\QTO{R}{\\R}^n$"},
        {"$\\eps + \\frac{\\vect{a}}{2}$", "$\\QTO{eps}{\\eps} + \\frac{\\QTO{vect}{\\vect{a}}}{2}$"},
        // Not a whole: an argument taken from after the call, a delimiter
        // that pairs with one outside, an alignment mark, a script mark.
        {"$\\bb{Z}$", "$\\QTR{Bbb}{Z}$"},
        {"$\\lp x\\right)$", "$\\left(x\\right)$"},
        {"$x\\sq$", "$x^2$"},
        // In the groups of scripts and roots alike (they are read apart
        // from the formula; the calls stayed TeX the editor did not know).
        {"$\\sum_{i\\in\\R} x^{\\vect{v}}$", "$\\sum_{i\\in\\QTO{R}{\\R}} x^{\\QTO{vect}{\\vect{v}}}$"},
        {"$(-1)^{\\abs{I}} \\sqrt{\\abs{x}}$", "$(-1)^{\\left| I\\right|} \\sqrt{\\left| x\\right|}$"},
        // A macro whose expansion holds itself ends at a depth, as written.
        {"$x^{\\loop}$", "$x^{\\loop}$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ReadResult result = ReadFile(preamble + c.body + "\n\\end{document}\n");
        EXPECT_EQ(result.finalCode, kTokenEnd);
        ASSERT_EQ(Texts(result).size(), 1u);
        EXPECT_EQ(Texts(result)[0], kHeader + c.text);
    }
}

// A length register assigned in the text, TeX's, LaTeX's or one the head
// or a package beside the document allocates, and a skip by a length, keep
// their length with them (left behind, it printed as words: "0pt"); the
// blank TeX takes after the length goes with it. A formula keeps its own
// reading, a command that is no length leaves what follows it as text.
TEST_F(ReaderDriverTest, LengthsSetInTheTextStayWithTheirCommand)
{
    std::ofstream(dir_ / "gaps.sty") << "\\newskip\\itemgap\n\\def\\notalength{x}\n";
    const std::string preamble = "\\documentclass{article}\n\\usepackage{gaps}\n\\newlength{\\gap}\n\\newdimen\\mydim\n\\begin{document}\n";
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"\\parindent 0pt\n\\parskip 10pt plus 2pt minus 1pt\nWords.",
         "\\QTO{parindent}{\\parindent 0pt }\\QTO{parskip}{\\parskip 10pt plus 2pt minus 1pt }Words."},
        {"\\tabcolsep2pt \\arraycolsep=1.5pt Words.", "\\QTO{tabcolsep}{\\tabcolsep2pt }\\QTO{arraycolsep}{\\arraycolsep=1.5pt }Words."},
        {"\\parskip\\bigskipamount Words.", "\\QTO{parskip}{\\parskip\\bigskipamount }Words."},
        {"A\\kern-1pt B\\hskip 3em C", "A\\QTO{kern}{\\kern-1pt }B\\QTO{hskip}{\\hskip 3em }C"},
        {"\\vskip 2mm Words.", "\\QTO{vskip}{\\vskip 2mm }Words."},
        {"A\\lower.5ex\\hbox{M}S and \\raise 2pt\\hbox{up}.",
         "A\\QTO{lower}{\\lower.5ex}\\QTO{hbox}{\\hbox{M}}S and \\QTO{raise}{\\raise 2pt}\\QTO{hbox}{\\hbox{up}}."},
        {"\\hskip\\parindent wide.", "\\QTO{hskip}{\\hskip\\parindent }wide."},
        {"\\gap 3pt \\mydim=4pt \\itemgap 1ex plus 1fil Words.",
         "\\QTO{gap}{\\gap 3pt }\\QTO{mydim}{\\mydim=4pt }\\QTO{itemgap}{\\itemgap 1ex plus 1fil }Words."},
        {"\\advance\\parindent by 1pt Words.", "\\QTO{advance}{\\advance\\parindent by 1pt }Words."},
        {"\\hangafter=1 \\penalty 10000 Words.", "\\QTO{hangafter}{\\hangafter=1 }\\QTO{penalty}{\\penalty 10000 }Words."},
        // Not lengths: a command no file allocates; a formula keeps its own kern.
        {"\\notalength 3pt wide.", "\\QTO{notalength}{\\notalength }3pt wide."},
        {"$a\\kern2pt b$", "$a\\QTO{kern}{\\kern}2pt b$"},
        // \the prints a register's value: the sign after it is text.
        {"Width \\the\\gap. Then.", "Width \\QTO{the}{\\the}\\QTO{gap}{\\gap}. Then."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ReadResult result = ReadFile(preamble + c.body + "\n\\end{document}\n");
        EXPECT_EQ(result.finalCode, kTokenEnd);
        ASSERT_EQ(Texts(result).size(), 1u);
        EXPECT_EQ(Texts(result)[0], kHeader + c.text);
    }
}

// An environment that the document's own package (name.sty beside it), or
// its head in fancyvrb's form, makes verbatim-like is read as a verbatim
// block of its name, from its first line (a comment line) on; the same
// name without such a definition is TeX kept as written.
TEST_F(ReaderDriverTest, OwnPackagesVerbatimEnvironmentsAreReadAsVerbatimBlocks)
{
    std::ofstream(dir_ / "manual.sty") << "\\RequirePackage{verbatim}\n\\newenvironment{lcode}%\n  {\\par\\small\\verbatim}%\n"
                                          "  {\\endverbatim}\n";
    const std::string body = "\\begin{document}\nText.\n\\begin{lcode}\n% \\x{ a remark\n$a$\n\\end{lcode}\n"
                             "\\begin{shell}\n% b\n\\end{shell}\n\\end{document}\n";
    const ReadResult own = ReadFile("\\documentclass{article}\n\\usepackage{manual}\n"
                                    "\\DefineVerbatimEnvironment{shell}{Verbatim}{}\n" +
                                    body);
    ASSERT_EQ(Texts(own).size(), 3u) << ::testing::PrintToString(Texts(own));
    EXPECT_EQ(Texts(own)[1], Header("lcode") + "\\%\\ \\TEXTsymbol{\\backslash}x\\{\\ a\\ remark\r\n\\$a\\$\r\n");
    EXPECT_EQ(Texts(own)[2], Header("shell") + "\\%\\ b\r\n");
    const ReadResult none = ReadFile("\\documentclass{article}\n\\usepackage{other}\n" + body);
    ASSERT_FALSE(Texts(none).empty());
    EXPECT_NE(Texts(none)[0].find("\\QTO{lcode}{\\begin{lcode}"), std::string::npos) << Texts(none)[0];
}

// A package's verbatim-like environments are the head's: they stay known to
// the end of the document, so the editor is given them with the head's own
// definitions (a tag whose paragraphs keep their lines), and the writer finds
// them among the document's definition lines (it writes such a block back as
// its environment). One the head defines itself the writer finds in the head.
TEST_F(ReaderDriverTest, APackagesVerbatimEnvironmentsReachTheEditorAndTheWriter)
{
    std::ofstream(dir_ / "listings.sty") << "\\newenvironment{lcode}{\\small\\verbatim}{\\endverbatim}\n";
    const ReadResult read = ReadFile("\\documentclass{article}\n\\usepackage{listings}\n"
                                     "\\DefineVerbatimEnvironment{shell}{Verbatim}{}\n\\begin{document}\nText.\n"
                                     "\\begin{lcode}\na\n  b\n\\end{lcode}\n\\end{document}\n");
    ASSERT_EQ(read.finalCode, kTokenEnd);
    std::vector<std::pair<std::string, int>> handedOut;
    std::intptr_t cursor = 0;
    char name[256];
    char text[256];
    int kind = 0;
    while ((cursor = NextEnvironmentDefinition(cursor, name, text, sizeof name, &kind)) != 0) handedOut.emplace_back(name, kind);
    std::sort(handedOut.begin(), handedOut.end());
    EXPECT_EQ(handedOut, (std::vector<std::pair<std::string, int>>{{"lcode", 6}, {"shell", 6}}));
    ASSERT_NE(read.info, nullptr);
    const char* lines = read.info->Text(27);
    const std::string definitions = lines != nullptr ? std::string(lines, static_cast<std::size_t>(read.info->Value(27))) : "";
    EXPECT_EQ(definitions, "\\newverbatim{lcode}\r\n");
}

// TeX skips the blanks after a control word, and a line end with the next
// line's leading blanks: a call of a macro without arguments runs into the
// text after it ("\\bare text" prints "Btext"), kept as written or read as
// its expansion. An empty line after it still ends the paragraph; a control
// word that ends the expansion keeps its blank.
TEST_F(ReaderDriverTest, TheBlanksAfterACallWithoutArgumentsAreTeXsToSkip)
{
    const std::string preamble = "\\documentclass{article}\n\\newcommand\\bare{B}\n\\newcommand\\tm{\\TeX}\n\\begin{document}\n";
    const struct {
        const char* body;
        std::vector<std::string> texts;
    } cases[] = {
        {"A \\bare text.", {"A \\QTO{bare}{\\bare }text."}},
        {"A \\bare  \n   text.", {"A \\QTO{bare}{\\bare }text."}},
        {"A \\bare{} text.", {"A \\QTO{bare}{\\bare}{} text."}},
        {"A \\bare\n\nNext.", {"A \\QTO{bare}{\\bare}", "Next."}},
        {"\\newcommand\\own{O}\n\nA \\own text \\own\ntoo.", {"\\newcommand\\own{O}", "A Otext Otoo."}},
        {"A \\tm\\ is \\tm is.", {"A \\QTO{TeX}{\\TeX}\\ is \\QTO{TeX}{\\TeX }is."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ReadResult result = ReadFile(preamble + c.body + "\n\\end{document}\n");
        EXPECT_EQ(result.finalCode, kTokenEnd);
        std::vector<std::string> expected;
        for (const std::string& text : c.texts) expected.push_back(kHeader + text);
        EXPECT_EQ(Texts(result), expected);
    }
}

// \MakeShortVerb names its character in braces or not, as a control symbol
// or as itself: each makes the character a \verb of its own. A \verb after
// a symbol (\dots) is the symbol's neighbour, not its argument.
TEST_F(ReaderDriverTest, ShortVerbsInEveryFormOfTheirDeclaration)
{
    for (const char* declaration : {"\\MakeShortVerb{\\|}", "\\MakeShortVerb\\|", "\\MakeShortVerb |", "\\MakeShortVerb*\\|"}) {
        SCOPED_TRACE(declaration);
        const ReadResult result = ReadFile(std::string("\\documentclass{article}\n\\usepackage{shortvrb}\n") + declaration +
                                           "\n\\begin{document}\nQuotes |\"|\\dots|\"| and \\dots\\verb+\\rm+.\n\\end{document}\n");
        EXPECT_EQ(result.finalCode, kTokenEnd);
        EXPECT_EQ(Texts(result), std::vector<std::string>{kHeader + "Quotes \\QTv{1}{\"}\\dots\\QTv{1}{\"} and \\dots\\QTv{3}{\\rm}."});
    }
}

TEST_F(ReaderDriverTest, DocumentKindsAndEndings)
{
    EXPECT_EQ(ReadFile("%WYRDATA{LaTeXparent=main.tex}\nText.\n").kind, kDocumentChild);
    EXPECT_EQ(ReadFile("no document\n").kind, kDocumentNone);

    // An empty body ends at once; text after \end{document} is not read.
    ReadResult result = ReadFile("\\documentclass{article}\n\\begin{document}\n\\end{document}\nTail.\n");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_EQ(NextReaderToken()->code, kTokenEnd);

    // A body without \end{document} ends with the file.
    result = ReadFile("\\documentclass{article}\n\\begin{document}\nLast words.");
    EXPECT_EQ(result.finalCode, kTokenEnd);
    EXPECT_EQ(Texts(result), std::vector<std::string>{kHeader + "Last words."});
}

TEST_F(ReaderDriverTest, DocumentInformationIsCompletedOnHandOut)
{
    const ReadResult result = ReadBody("See \\ref{x} and \\cite{y}.\n\n\\tableofcontents");
    ASSERT_NE(result.info, nullptr);
    EXPECT_EQ(result.info->Value(FilterInfo::kBibliographyScheme), 1);
    EXPECT_EQ(result.info->Value(FilterInfo::kCrossReferenceLevel), 3);
    const ReadResult plain = ReadBody("Nothing special.");
    ASSERT_NE(plain.info, nullptr);
    EXPECT_EQ(plain.info->Value(FilterInfo::kCrossReferenceLevel), 1);
}

// ------------------------------------------------------------ pure parts

TextNode* MakeNode(int code, const std::string& text)
{
    TextNode* node = TextNode::New(0);
    node->next = nullptr;
    node->code = code;
    node->length = static_cast<int>(text.size());
    node->text = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(node->text, text.data(), text.size());
    node->text[text.size()] = 0;
    return node;
}

TEST(SplitFrontMatterTest, EntriesBecomeNodes)
{
    using Entry = std::string;
    auto entry = [](char author, char continuation, const char* text) { return Entry{author, continuation} + text + std::string(1, '\0'); };
    struct Case {
        const char* name;
        int code;
        std::string text;
        std::vector<std::pair<int, std::string>> nodes;
    };
    const Case cases[] = {
        {"one author in four pieces", 101, entry(1, 0, "A") + entry(1, 0, "n") + entry(1, 0, "n") + entry(1, 0, "a"), {{101, "Anna"}}},
        {"a new author starts a new node", 101, entry(1, 0, "A") + entry(2, 0, "B"), {{101, "A"}, {101, "B"}}},
        {"a continuation becomes an address", 101, entry(1, 0, "A") + entry(1, 1, "Town"), {{101, "A"}, {102, "Town"}}},
        {"empty entries are skipped", 102, entry(1, 1, "") + entry(1, 1, "X"), {{102, "X"}}},
        {"no text at all leaves the node empty", 104, entry(1, 1, ""), {{104, ""}}},
        {"other codes stay", 100, "Title", {{100, "Title"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextNode* list = SplitFrontMatter(MakeNode(c.code, c.text));
        std::vector<std::pair<int, std::string>> nodes;
        for (TextNode* node = list; node != nullptr; node = node->next) {
            nodes.emplace_back(node->code, std::string(node->text, static_cast<std::size_t>(node->length)));
        }
        EXPECT_EQ(nodes, c.nodes);
        FreeTextNodeList(list);
    }
}

TEST(InsertFloatCaptionsTest, CaptionAndLabelFillTheFrameGroups)
{
    const std::string frame = "\\FRAME{f    xF }{}{}{}{}{}{}{";
    struct Case {
        const char* name;
        int captionStart, captionEnd, end;  // float start is 0
        bool label;
        std::string expected;
    };
    const Case cases[] = {
        {"caption after the picture goes to the bottom", 80, 90, 100, false, "\\FRAME{f    xF }{}{}{}{\\Qcb{Cap}}{}{}{"},
        {"caption before the picture goes to the top", 5, 15, 100, true, "\\FRAME{f    xF }{}{}{}{\\Qct{Cap}}{\\Qlt{fig}}{}{"},
        {"label after a bottom caption", 80, 90, 100, true, "\\FRAME{f    xF }{}{}{}{\\Qcb{Cap}}{\\Qlb{fig}}{}{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatNode node;
        node.start = 0;
        node.hasCaption = true;
        node.captionStart = c.captionStart;
        node.captionEnd = c.captionEnd;
        node.end = c.end;
        node.captionText.AppendText("\\caption{Cap}");
        if (c.label) node.labelText = "\\Qlx{fig}";
        ByteBuffer buffer;
        buffer.AppendText(frame.c_str());
        int position = static_cast<int>(frame.size());
        const int inserted = InsertFloatCaptions(position - 6, node, buffer, position);
        EXPECT_EQ(std::string(buffer.GetData(), buffer.GetLength()), c.expected);
        EXPECT_EQ(inserted, static_cast<int>(c.expected.size() - frame.size()));
        EXPECT_EQ(position, static_cast<int>(c.expected.size()));
    }
    // Nothing to insert.
    FloatNode empty;
    ByteBuffer buffer;
    buffer.AppendText(frame.c_str());
    int position = static_cast<int>(frame.size());
    EXPECT_EQ(InsertFloatCaptions(position - 6, empty, buffer, position), 0);
}

}  // namespace

// The options a file is opened with belong to the caller: once the file is
// closed the library no longer holds them (a later reader took freed ones).
TEST_F(ReaderDriverTest, TheOptionsOfAFileAreLetGoWhenItCloses)
{
    ReadBody("Text.");
    EXPECT_EQ(CurrentFilterFile().Options(), &options_);
    int value = 0;
    CloseFilterFile(kFilterRead, &value);
    EXPECT_EQ(CurrentFilterFile().Options(), nullptr);
}
