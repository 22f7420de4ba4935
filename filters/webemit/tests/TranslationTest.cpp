// The paragraph translation: paragraph tokens in, exact HTML out.
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CommandTable.h"
#include "MathOutput.h"
#include "Translator.h"

namespace webemit {
namespace {

// A header for a paragraph of the tag, inside the environment tags.
std::string Token(const std::string& tag, std::initializer_list<const char*> ets, const std::string& body)
{
    std::string header = "<p type=\"texpara\" tag=\"" + tag + "\"";
    for (const char* et : ets) header += std::string(" et=\"") + et + "\"";
    header += ">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    return digits + header + body;
}

struct Export {
    ExportState st;
    writerframe::CommandMap commands;
    TagTable tags = BuiltinTags();

    Export()
    {
        EXPECT_TRUE(writerframe::ReadCommandTableFile(WEBEMIT_TABLE, commands));
        st.commands = &commands;
        st.tags = &tags;
        SetMathServices(MathServices{});
    }
    std::string Run(const std::string& token)
    {
        const std::string html = TranslateParagraph(st, token, flags);
        ++st.paragraphCount;
        return html;
    }
    int flags = 0;
};

// What breaks the nesting of an HTML text that opens and closes all its
// elements: an end tag that is not the innermost open element's, an
// element left open, block content inside a paragraph or a span, a list
// holding anything but items. Empty when sound.
std::string NestingFault(const std::string& html)
{
    static const std::set<std::string> kBlock = {"div", "table", "p", "ul", "ol", "li", "pre", "h1", "h2", "h3"};
    static const std::set<std::string> kVoid = {"br", "col", "hr", "img"};
    static const std::set<std::string> kPhrasing = {"p", "span", "em", "strong", "code", "sup", "sub", "a"};
    static const std::regex kTag("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*?(/?)>");
    std::vector<std::string> open;
    for (std::sregex_iterator m(html.begin(), html.end(), kTag), end; m != end; ++m) {
        const std::string name = (*m)[2];
        const std::string at = " at " + std::to_string(m->position());
        if ((*m)[1].length()) {
            if (open.empty() || open.back() != name) return "</" + name + ">" + at;
            open.pop_back();
            continue;
        }
        const std::string parent = open.empty() ? "" : open.back();
        if (kBlock.count(name))
            for (const std::string& o : open)
                if (kPhrasing.count(o)) return "<" + name + "> inside <" + o + ">" + at;
        if ((parent == "ul" || parent == "ol") != (name == "li")) return "<" + name + "> under <" + parent + ">" + at;
        if ((parent == "dl") != (name == "dt" || name == "dd")) return "<" + name + "> under <" + parent + ">" + at;
        if (!(*m)[3].length() && !kVoid.count(name)) open.push_back(name);
    }
    return open.empty() ? "" : "<" + open.back() + "> left open";
}

struct BodyCase {
    const char* body;
    const char* html;  // between "<p>\r\n   " and "\r\n</p>"
};

TEST(HtmlTranslation, TextRunsGroupsAndCommands)
{
    const BodyCase cases[] = {
        {"ab cd", "ab cd"},
        {"{ab}{}", "<span class=\"group\">ab</span>"},
        {"a~b", "a b"},
        {"\\{x\\} a\\/b", "{x} ab"},
        // An accent takes the letter after it, past blanks, as TeX's argument.
        {"t\\'e na\\\"ive \\^{} \\' x", "t&#xe9; na&#xef;ve ^ x&#x301;"},
        {"x < y > z", "x &lt; y &gt; z"},
        {"\\<a\\> b & c", "&lt;a&gt; b &amp; c"},
        {"\\emph{x} \\textbf{y}", "<em>x</em> <strong>y</strong>"},
        {"\\QTR{Bold}{x}", "<span class=\"Bold\">x</span>"},
        {"\\QTR{bf}{x}", "<strong>x</strong>"},
        {"\\QTR{em}{x}", "<em>x</em>"},
        {"\\QTv{5}{a<b&c}d", "<code class=\"verb\">a&lt;b&amp;c</code>d"},
        // A \\verb inside kept LaTeX shows its text; the command it names
        // does nothing (no bibliography's place, no nested verbatim read).
        {"\\QTO{hbox}{\\hbox{\\verb|\\bibliography{b}|}}",
         "<span class=\"QTO:hbox\"><span class=\"group\"><code class=\"verb\">\\bibliography{b}</code></span></span>"},
        {"\\QTO{hbox}{\\hbox{\\verb*+a<b+ \\QTv{6}{\\verb+}}}",
         "<span class=\"QTO:hbox\"><span class=\"group\"><code class=\"verb\">a&lt;b</code> <code "
         "class=\"verb\">\\verb+</code></span></span>"},
        // listings' inline listing in kept LaTeX (amsart's keywords): its
        // text as \verb's is, with or without options, between signs or braces.
        {"\\QTO{hbox}{\\hbox{\\lstinline[language=C]!a<b! \\lstinline{f(y)}}}",
         "<span class=\"QTO:hbox\"><span class=\"group\"><code class=\"verb\">a&lt;b</code> <code class=\"verb\">f(y)</code></span></span>"},
        {"\\QTvs{3}{a&b}", "<code class=\"verb\">a&amp;b</code>"},
        {"a^b_{c}", "a<sup>b</sup><sub>c</sub>"},
        {"\\U{3B1}", "&#x3B1;"},
        {"\\UNICODE{3B1}", "&#x3B1;"},
        {"\\HREF{http://x.org/}{top}{the link}", "<a href=\"http://x.org/#top\">the link</a>"},
        {"\\HREF{http://x.org/a%20b}{}{link} y", "<a href=\"http://x.org/a%20b\">link</a> y"},
        {"\\HYPERREF{u.htm}{}{sec}{go}", "<a href=\"u.htm#sec\"> go</a>"},
        {"\\HYPERLINK{a<b}{t}", "<a href=\"#a&lt;b\">t</a>"},
        {"\\HYPERTARGET{x&y}{t}", "<a name=\"x&amp;y\">t</a>"},
        {"\\HYPERDEF{eq}{x&y}{t}", "<a name=\"eq.x&y\">t</a>"},
        {"\\HTMLButton{b}{&#123;x&#125;}", "{x}"},
        {"\\QTO{Name}{raw \\x{y}<z>}", "<span class=\"QTO:Name\">raw <span class=\"group\">y</span>&lt;z&gt;</span>"},
        {"\\QTO{dots}{\\ldots \\emph{x}}", "<span class=\"QTO:dots\">\u2026<em>x</em></span>"},
        // Text of an object the grammar cannot read stays inline text: its
        // author's TeX, without the editor's markup.
        {"\\emph{\\QTO{cmd}{\\cmd{\\QCOM{00006}{\\let}}}}", "<em><span class=\"QTO:cmd\">\\cmd{\\let}</span></em>"},
        // No blank after an object: TeX sets none after a control word.
        {"AMS-\\QTO{LaTeX}{\\LaTeX }-preamble", "AMS-<span class=\"QTO:LaTeX\">LaTeX</span>-preamble"},
        {"\\QTO{LaTeXe}{\\LaTeXe}",
         "<span class=\"QTO:LaTeXe\">LaTeX&#x2009;2<math><msub><mrow></mrow><mi>&#x3B5;</mi></msub></math></span>"},
        // A picture prints the texts of its boxes, not their coordinates,
        // sizes or drawings.
        {"\\QTO{picture}{\\begin{picture}(120,50)(0,0)% a frame\n\\put(2,11){Scale 1:200}\\multiput(0,0)(10,0){2}{x}"
         "\\put(0,0){\\line(1,0){50}}\\put(5,5){\\makebox(0,0)[l]{Left}}\\thicklines\\put(1,1){\\circle*{2}}\\end{picture}}",
         "<span class=\"QTO:picture\"><span class=\"group\">Scale 1:200</span> <span class=\"group\">x</span>\r\n<span "
         "class=\"group\">x</span>\r\n<span class=\"group\"><span class=\"group\">Left</span> </span>  </span>"},
        {"\\QTO{AmS}{\\AmS}-\\QTO{LaTeX}{\\LaTeX}", "<span class=\"QTO:AmS\">AMS</span>-<span class=\"QTO:LaTeX\">LaTeX</span>"},
        {"a\\& b\\ldots \\$", "a&amp; b…&#x24;"},
        {"\\ref{eq:1}", "<a href=\"#eq:1\">eq:1</a>"},
        {"\\unknown x", "x"},
        {"a \\theequation, \\mymacro{b}[c]", "a , <span class=\"group\">b</span>[c]"},
        {"\\parbox[t]{2cm}{a}\\parbox{1in}{b} \\multicolumn{2}{|c|}{c} \\textless{}", "ab c &lt;"},
        {"\\QTagDef{kw}[0]{105}{\\textbf{x}}z", "z"},
        // Box sizes and lifts set no text; a stored box sets none where it stands.
        {"\\QTO{hbox}{\\hbox to 3pt{x}}\\QTO{vbox}{\\vbox spread 1pt {y}} "
         "\\QTO{makebox}{\\makebox[2cm][l]{z}}\\QTO{raisebox}{\\raisebox{2pt}[1pt]{w}}"
         "\\QTO{savebox}{\\savebox{\\b}[1cm]{v}} \\RULE{}{1pt}{2pt}.",
         "<span class=\"QTO:hbox\"><span class=\"group\">x</span></span><span class=\"QTO:vbox\"><span "
         "class=\"group\">y</span></span>\r\n   <span class=\"QTO:makebox\"><span class=\"group\">z</span></span><span "
         "class=\"QTO:raisebox\"><span class=\"group\">w</span></span><span class=\"QTO:savebox\"></span>\r\n   ."},
        {"\\QTO{parbox}{\\parbox[t][2em][c]{3cm}{p}}", "<span class=\"QTO:parbox\">p</span>"},
        // A new counter and a page numbering style set no text.
        {"\\QTO{pagenumbering}{\\pagenumbering{arabic}} \\QTO{newcounter}{\\newcounter{ex}[section]}x",
         "<span class=\"QTO:pagenumbering\"></span> <span class=\"QTO:newcounter\"></span>x"},
        // The cases package's rows: the left side and each value a formula
        // (this export writes no formula), each condition text, a row a
        // line, no column mark or row spacing left.
        // A web address keeps the characters a paragraph reads as markup.
        {"\\QTO{url}{\\url{http://a.org/~me/a_b.pdf#t&x}}",
         "<span class=\"QTO:url\"><a href=\"http://a.org/~me/a_b.pdf#t&amp;x\">http://a.org/~me/a_b.pdf#t&amp;x</a></span>"},
        // Verbatim text in kept text prints its lines as written; a
        // minipage's width sets no text.
        {"\\QTO{minipage}{\\begin{minipage}[t]{2cm}\\begin{verbatim}\n@b{K, \\x}\n  $y$ <z>\n\\end{verbatim}\\end{minipage}}",
         "<span class=\"QTO:minipage\"> <code class=\"verb\">@b{K, \\x}</code><br/><code class=\"verb\">&#xA0;&#xA0;$y$ "
         "&lt;z&gt;</code> </span>"},
        // Kept text is read as TeX reads it: "\\\\" then a brace, a comment
        // hiding a brace; a kept command the table writes as nothing sets nothing.
        {"a\\QTO{glossary}{\\glossary(\\\\){\\string\\\\}{x, %y}\r\n z}} b", "a<span class=\"QTO:glossary\"></span> b"},
        // One that takes no argument is its name alone: the group the reader
        // kept after it prints (\scshape{Zeta}), also after \xspace, which
        // sets no blank before a group.
        {"a \\QTO{scshape}{\\scshape {Zeta}} b", "a <span class=\"QTO:scshape\"><span class=\"group\">Zeta</span></span> b"},
        {"\\QTO{itshape}{\\itshape }c", "<span class=\"QTO:itshape\"></span>c"},
        {"x\\QTO{xspace}{\\xspace {the group}} y", "x<span class=\"QTO:xspace\"><span class=\"group\">the group</span></span> y"},
        {"a $x^2$ b", "a  b"},
        // TeX's dashes; a comment between two words joins them, one after a blank does not.
        {"a--b c---d e-f \\QTv{3}{x--}", "a&#8211;b c&#8212;d e-f <code class=\"verb\">x--</code>"},
        {"then\\QCOM{00012}{% a remark\r\n}the", "then<!-- ZKSCOMMENTLINE: % a remark -->the"},
        {"word \\QCOM{00012}{% a remark\r\n}ends", "word\r\n   <!-- ZKSCOMMENTLINE: % a remark -->\r\n   ends"},
        // a definition set aside as a comment line: its author's TeX
        // (its body written as a plain group): nothing of it prints
        {"a \\def\\pair[#1]#2\\QTR{group}{(#1, #2)} b", "a\r\n   <!-- ZKSCOMMENTLINE: \\def\\pair[#1]#2{(#1, #2)} -->\r\n   b"},
    };
    for (const BodyCase& c : cases) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_EQ(html, std::string("<p>\r\n   ") + c.html + "\r\n</p>") << c.body;
        EXPECT_EQ(NestingFault(html), "") << html;
    }
    // A kept command the table writes as nothing but the translation acts on
    // itself still acts: \today dates the page.
    Export today;
    EXPECT_NE(today.Run(Token("Body Text", {}, "\\QTO{today}{\\today}")).find(TodayText()), std::string::npos);
}

TEST(HtmlTranslation, CommentsDataAndLiteralLinesPassThrough)
{
    Export e;
    EXPECT_EQ(e.Run(Token("Body Text", {}, "a%note <x>\r\nb")), "<p>\r\n   a\r\n   note &lt;x&gt;\r\n   b\r\n</p>");
    Export f;
    EXPECT_EQ(f.Run(Token("Body Text", {}, "\\QCOM{10}{one\r\ntwo\r\n}")),
              "<p>\r\n   <!-- ZKSCOMMENTLINE: one -->\r\n   <!-- ZKSCOMMENTLINE: two -->\r\n</p>");
    Export g;
    EXPECT_EQ(g.Run(Token("Body Text", {}, "%LITERAL<b>x</b>\r\nENDLITERAL")), "<p>\r\n   <b>x</b>\r\n</p>");
}

TEST(HtmlTranslation, DefinitionsInTheTextBecomeCommentLines)
{
    const BodyCase cases[] = {
        {"a \\renewcommand*{\\pet}[1][x]{dog #1} b", "a\r\n   <!-- ZKSCOMMENTLINE: \\renewcommand*{\\pet}[1][x]{dog #1} -->\r\n   b"},
        {"\\def\\twice#1{#1 and #1}\\global\\let\\a=\\b c", "<!-- ZKSCOMMENTLINE: \\def\\twice#1{#1 and #1} -->\r\n   "
                                                            "<!-- ZKSCOMMENTLINE: \\global\\let\\a=\\b -->\r\n   c"},
        {"\\makeatletter \\newdimen\\w \\newenvironment{e}{[}{]}x",
         "<!-- ZKSCOMMENTLINE: \\makeatletter -->\r\n   <!-- ZKSCOMMENTLINE: \\newdimen\\w -->\r\n   "
         "<!-- ZKSCOMMENTLINE: \\newenvironment{e}{[}{]} -->\r\n   x"},
        {"a \\iffalse hidden \\ifx\\a\\b\\fi\\fi{} b", "a\r\n   <!-- ZKSCOMMENTLINE: \\iffalse hidden \\ifx\\a\\b\\fi\\fi -->\r\n   b"},
        // In verbatim it is text; an incomplete one is no definition (and no text).
        {"\\QTv{8}{\\def\\x{}}y", "<code class=\"verb\">\\def\\x{}</code>y"},
        {"a \\newcommand{\\x}", "a"},
        {"{\\newdimen} b", "b"},
        // An environment's empty kept piece before another is no definition.
        {"\\QTO{e}{}\\QTO{f}{\\f} a", "<span class=\"QTO:e\"></span><span class=\"QTO:f\"></span> a"},
        // A definition the reader kept in two pieces, the command and the rest.
        {"\\QTO{NewDocumentCommand}{\\NewDocumentCommand}\\QTO{foo}{\\foo{s}{#1}}x \\NewDocumentCommand{\\a}{m}{} y",
         "<!-- ZKSCOMMENTLINE: \\NewDocumentCommand\\foo{s}{#1} -->x\r\n   "
         "<!-- ZKSCOMMENTLINE: \\NewDocumentCommand{\\a}{m}{} -->\r\n   y"},
    };
    for (const BodyCase& c : cases) {
        Export e;
        EXPECT_EQ(e.Run(Token("Body Text", {}, c.body)), std::string("<p>\r\n   ") + c.html + "\r\n</p>") << c.body;
    }
}

TEST(HtmlTranslation, OwnEnvironmentsAndKeptCommandsPrintWhatTheirDefinitionsPrint)
{
    const char* preamble = "\\newenvironment{example}{\\par\\noindent\\textbf{Example.}\\ }{\\par}"
                           "\\newenvironment{titled}[1]{\\par\\begingroup\\textbf{#1.}\\def\\then{\\endgroup\\ then }}{\\par}"
                           "\\newcommand{\\pick}[1]{\\ifx#1\\empty none\\else #1\\fi}"
                           "\\newcommand{\\authornote}[2]{}\\newcommand{\\pet}{cat}";
    const struct {
        std::string body;
        const char* present;
        const char* absent;
    } cases[] = {
        {"\\QTO{example}{}First", "<span class=\"QTO:example\"><strong>Example.</strong> </span>", "\\"},
        // The begin code's own definition holds for the text after it.
        {"\\QTO{titled}{{One} }Third \\QTO{then}{\\then }done.", "<span class=\"QTO:then\"> then </span>", nullptr},
        // A conditional the argument decides prints its branch; one only
        // TeX decides (\relax and \empty may mean the same) stays as kept.
        {"a \\QTO{pick}{\\pick{x}} b", "<span class=\"QTO:pick\">x</span>", "none"},
        {"a \\QTO{pick}{\\pick{\\relax}} b", "<span class=\"QTO:pick\"></span>", "none"},
        // A macro that prints nothing prints nothing wherever it stands:
        // in the text, in a command's argument, in a command kept as written.
        {"a\\authornote{x}{hidden} \\QTR{bf}{b\\authornote{y}{hidden}} "
         "\\QTO{somebox}{\\somebox{c\\authornote{z}{hidden}}}\\FOOTNOTE{b}{\\PARA{" +
             std::string(Token("Body Text", {}, "d\\authornote{w}{hidden}")) + "}}",
         "<span class=\"QTO:somebox\"><span class=\"group\">c</span></span>", "hidden"},
        // A comment line in kept text prints nothing (REVTeX's abstract
        // kept as written); a "%" inside a line is left to the table.
        {"\\QTO{abstract}{\\begin{abstract}\r\n  % hidden words\r\nshown words\r\n\\end{abstract}}", "shown words", "hidden"},
        // Beside verbatim text, comment lines print nothing either, and a
        // \verb in them is the comment's text, never a verbatim block of
        // the page (one's brace closed the other's block).
        {"\\QTO{shaded}{\\begin{shaded}\\verb|a| shown\r\n%\\verb?\"{\"? hidden\r\n%\\verb?\"}\"? hidden\r\n\\end{shaded}}",
         "<code class=\"verb\">a</code> shown\r\n<!-- ZKSCOMMENTLINE: %\\verb?&quot;{&quot;? hidden -->", "QTv"},
        // A kept call prints the meaning in force where it stands: the
        // paragraph's later definition serves the calls after it.
        {"First a \\QTO{pet}{\\pet}. \\renewcommand{\\pet}{<dog>} Then \\QTO{pet}{\\pet}.",
         "First a <span class=\"QTO:pet\">cat</span>.\r\n   <!-- ZKSCOMMENTLINE: \\renewcommand{\\pet}{&lt;dog&gt;} -->\r\n"
         "   Then <span class=\"QTO:pet\">&lt;dog&gt;</span>.",
         nullptr},
        // A listing shows definitions and commands as written: it defines
        // nothing, and nothing in it expands.
        {"\\QTO{lstlisting}{\\begin{lstlisting}\r\n\\renewcommand{\\pet}{dog}\r\n\\end{lstlisting}} Then \\QTO{pet}{\\pet}.",
         "Then <span class=\"QTO:pet\">cat</span>.", "dog</span>"},
        {"\\QTO{lstlisting}{\\begin{lstlisting}\r\na \\pet\r\n\\end{lstlisting}}", "<code class=\"verb\">a \\pet</code>", "cat"},
        // So inside the body of an environment kept as written.
        {"\\QTO{shaded}{\\begin{shaded}\\def\\pet{dog} A \\QTO{pet}{\\pet}.\\end{shaded}}", "A <span class=\"QTO:pet\">dog</span>.", "cat"},
        // A command defined in the text with its argument kinds.
        {"\\QTO{NewDocumentCommand}{\\NewDocumentCommand}\\QTO{foo}{\\foo{m!o}{#1:\\IfNoValueTF{#2}{none}{#2}}} "
         "\\QTO{foo}{\\foo{a}[b]} \\QTO{foo}{\\foo{c} [d]}",
         "<span class=\"QTO:foo\">a:b</span> <span class=\"QTO:foo\">c:none [d]</span>", nullptr},
    };
    for (const auto& c : cases) {
        Export e;
        DefineDocumentMacros(preamble);
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.present), std::string::npos) << html;
        if (c.absent) { EXPECT_EQ(html.find(c.absent), std::string::npos) << html; }
    }
}

// A length set or skipped in the text (kept by the reader with its length)
// and the settings of lengths and counters print nothing; a horizontal
// space as wide as a blank between words prints a blank, a thinner or
// negative one joins the words.
TEST(HtmlTranslation, LengthsAndSettingsPrintNothing)
{
    const struct {
        const char* body;
        const char* present;
    } cases[] = {
        {"\\QTO{parindent}{\\parindent 0pt }\\QTO{parskip}{\\parskip 10pt plus 2pt }Words.", "<p>\r\n   Words.\r\n</p>"},
        {"A\\QTO{vskip}{\\vskip 2mm }B", "<p>\r\n   AB\r\n</p>"},
        {"Apart\\QTO{hskip}{\\hskip 3em }wide and back\\QTO{kern}{\\kern-1pt }joined.", "Apart wide and backjoined."},
        {"\\QTO{setlength}{\\setlength{\\gap}{2cm}}\\QTO{addtolength}{\\addtolength\\gap{-1cm}}Words.", "<p>\r\n   Words.\r\n</p>"},
        {"A\\addvspace{1ex}B\\linespread{1.2}C", "<p>\r\n   ABC\r\n</p>"},
        {"A\\setcounter{footnote}{3}B\\addtocounter{page}{1}C\\stepcounter{page}D", "<p>\r\n   ABCD\r\n</p>"},
    };
    for (const auto& c : cases) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.present), std::string::npos) << c.body << "\n" << html;
    }
}

// LaTeX's text symbol commands the reader keeps print their characters,
// alone or inside a kept box; the blanks TeX skips after the name stay
// skipped, a name \string makes characters stays the name.
TEST(HtmlTranslation, TextSymbolCommandsPrintTheirCharacters)
{
    const struct {
        const char* body;
        const char* present;
    } cases[] = {
        {"Made \\QTO{textcopyright}{\\textcopyright{}} 2020.", "<span class=\"QTO:textcopyright\">&#xa9;</span> 2020."},
        {"\\QTO{mbox}{\\mbox{Delta \\textdegree\\ and \\textellipsis }}", "Delta &#xb0; and &#x2026;</span>"},
        {"\\QTO{mbox}{\\mbox{\\textparagraph  x}}", ">&#xb6;x</span>"},
        // textcomp's angle brackets, which the kernel now defines (a manual's \meta{name}).
        {"\\QTO{textlangle}{\\textlangle}\\textsl{name}\\QTO{textrangle}{\\textrangle}",
         "&#x27e8;</span><i>name</i><span class=\"QTO:textrangle\">&#x27e9;"},
        {"\\QTO{string}{\\string\\textcopyright}", "\\textcopyright</code>"},
    };
    for (const auto& c : cases) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.present), std::string::npos) << c.body << "\n" << html;
    }
}

// xspace's \xspace at the end of a document's command sets the blank TeX
// took after the command's name, unless a sign follows.
TEST(HtmlTranslation, XspaceSetsTheBlankBeforeAWord)
{
    const struct {
        const char* body;
        const char* present;
        const char* absent;
    } cases[] = {
        {"The \\QTO{pkg}{\\pkg}package, here.", "pkg</code></span> package", nullptr},
        {"Use \\QTO{pkg}{\\pkg}, then \\QTO{pkg}{\\pkg}.", "pkg</code></span>, then", "</span> ."},
        {"A \\QTO{pkg}{\\pkg}\\QTR{em}{word}", "</span> <em", nullptr},
        {"Plain \\texttt{tool}\\xspace word", "tool</code> word", nullptr},
        {"At the end \\QTO{pkg}{\\pkg}", "end", "lw-xspace"},
    };
    for (const auto& c : cases) {
        Export e;
        DefineDocumentMacros("\\newcommand{\\pkg}{\\texttt{pkg}\\xspace}");
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.present), std::string::npos) << html;
        if (c.absent) { EXPECT_EQ(html.find(c.absent), std::string::npos) << html; }
    }
}

// A comment environment of the comment package is skipped whole, its
// verbatim lines too; without the package it is the document's own.
TEST(HtmlTranslation, CommentEnvironmentsPrintNothing)
{
    const std::string body = "Shown. \\QTO{comment}{\\begin{comment}\r\nHidden words.\r\n\\begin{verbatim}\r\nENTRY\r\n"
                             "\\end{verbatim}\r\n\\end{comment}} After.";
    for (const bool loaded : {true, false}) {
        Export e;
        e.st.packageLines = loaded ? "\\usepackage{comment}" : "\\usepackage{amsmath}";
        const std::string html = e.Run(Token("Body Text", {}, body));
        EXPECT_NE(html.find("After."), std::string::npos) << html;
        EXPECT_EQ(html.find("Hidden") == std::string::npos, loaded) << html;
        EXPECT_EQ(html.find("ENTRY") == std::string::npos, loaded) << html;
    }
}

// \detokenize prints its argument as TeX wrote it (a control word then a
// blank): the page shows it as verbatim text, the document's macro of
// \expandafter expanded first.
TEST(HtmlTranslation, DetokenizedTextIsShownAsWritten)
{
    const BodyCase cases[] = {
        {"\\QTR{tt}{\\QTO{detokenize}{\\detokenize}\\QTO{expandafter}{\\expandafter{\\choice}}}.",
         "<span class=\"tt\"><code class=\"verb\">\\usepackage {lmodern}</code></span>."},
        {"\\QTO{detokenize}{\\detokenize{a  #\\x{}y\\&<}}", "<code class=\"verb\">a ##\\x {}y\\&amp;&lt;</code>"},
    };
    for (const BodyCase& c : cases) {
        Export e;
        DefineDocumentMacros("\\newcommand*{\\choice}{\\usepackage{lmodern}}");
        EXPECT_EQ(e.Run(Token("Body Text", {}, c.body)), std::string("<p>\r\n   ") + c.html + "\r\n</p>") << c.body;
    }
}

// A command that prints another command's name (\string, a package's
// \cmd defined with \string#1): the page shows the name as verbatim text,
// also where the reader kept the name apart from the command, and the
// name is never run (\cmd\begin, \cmd\pkgname). The package lies beside the
// document, loaded through the document's own macro.
TEST(HtmlTranslation, PrintedCommandNamesAreShownAsTheirCharacters)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("webemit-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "names.sty") << "\\newcommand{\\cmd}[1]{\\texttt{\\string#1}}\n";
    const char* preamble = "\\newcommand{\\pkgname}{names}\n\\expandafter\\usepackage\\expandafter{\\pkgname}\n";
    const BodyCase cases[] = {
        {"\\QTO{cmd}{\\cmd\\section}", "<span class=\"QTO:cmd\"><code><code class=\"verb\">\\section</code></code></span>"},
        {"one \\QTO{cmd}{\\cmd}\\QTO{bibitem}{\\bibitem,} each",
         "one <span class=\"QTO:cmd\"><code><code class=\"verb\">\\bibitem</code></code></span>, each"},
        {"(\\QTO{cmd}{\\cmd}\\\\)", "(<span class=\"QTO:cmd\"><code><code class=\"verb\">\\\\</code></code></span>)"},
        {"\\QTO{cmd}{\\cmd}\\QTO{[}{\\[}", "<span class=\"QTO:cmd\"><code><code class=\"verb\">\\[</code></code></span>"},
        {"\\QTO{cmd}{\\cmd\\begin}", "<span class=\"QTO:cmd\"><code><code class=\"verb\">\\begin</code></code></span>"},
        {"\\QTO{cmd}{\\cmd\\pkgname}", "<span class=\"QTO:cmd\"><code><code class=\"verb\">\\pkgname</code></code></span>"},
        {"\\QTO{string}{\\string\\foo}", "<span class=\"QTO:string\"><code class=\"verb\">\\foo</code></span>"},
    };
    for (const BodyCase& c : cases) {
        Export e;
        DefineDocumentMacros(preamble, folder.string());
        // The lines as one: where the layout breaks them is not at issue.
        std::string html = e.Run(Token("Body Text", {}, c.body));
        for (std::size_t at; (at = html.find("\r\n   ", 5)) != std::string::npos;) html.replace(at, 5, " ");
        EXPECT_EQ(html, std::string("<p>\r\n   ") + c.html + "\r\n</p>") << c.body;
    }
    // Without the package TeX finds, \cmd is no command of the document's:
    // kept as written, its name not joined to the next command.
    Export e;
    DefineDocumentMacros(preamble, (folder / "elsewhere").string());
    EXPECT_EQ(e.Run(Token("Body Text", {}, "\\QTO{cmd}{\\cmd}\\QTO{bibitem}{\\bibitem,}")).find("\\bibitem</code>"), std::string::npos);
    // A manual's \cmd that reads its argument after a group of its own: a
    // definition the reader kept after it is set aside as a comment block,
    // which is never taken apart as the argument.
    std::ofstream(folder / "names.sty") << "\\def\\cmd{\\begingroup\\catcode`\\@=11 \\cmd@a}\n"
                                           "\\long\\def\\cmd@a#1{\\endgroup{\\ttfamily\\string#1}}\n";
    Export g;
    DefineDocumentMacros(preamble, folder.string());
    const std::string html = g.Run(Token("Body Text", {}, "Juliet \\QTO{cmd}{\\cmd\\let\\relax k}ilo."));
    EXPECT_EQ(html.find("QCOM"), std::string::npos) << html;
    EXPECT_NE(html.find("Juliet"), std::string::npos) << html;
    EXPECT_NE(html.find("ilo."), std::string::npos) << html;
    std::filesystem::remove_all(folder);
}

TEST(HtmlTranslation, SpanningCellsReadTheirColumnsDecorations)
{
    // The editor writes a spanning cell's column as the document gave it:
    // @{…}, >{…}, <{…} and rules around the letter; the letter aligns it.
    for (const char* column : {"c", "@{}c", ">{\\bfseries}c<{x}", "|c|", "@{}c@{.}"}) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {},
                                             std::string("\\TABLE{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}"
                                                         "\\HR{ , ,}\\CELL[2,1,,,,,") +
                                                 column + ",,]{Head}\\CELL{c}\\CELL{d}"));
        EXPECT_NE(html.find("<td colspan=\"2\" align=\"center\">Head</td>"), std::string::npos) << column << html;
        EXPECT_EQ(html.find('\\'), std::string::npos) << column << html;
    }
}

TEST(HtmlTranslation, BibliographyCommandSetsItsFlagAndLeavesItsListsPlace)
{
    Export e;
    EXPECT_EQ(e.Run(Token("Body Text", {}, "\\QBIBTEX{a}{b}")), "<div>\r\n   " + PageListPlace("bibliography") + "\r\n</div>");
    EXPECT_NE(e.flags & writerframe::CommandFlag::kBibliography, 0);
    EXPECT_EQ(e.Run(Token("Body Text", {}, "\\qExtCall{x} a<b")), "\r\n<p>\\qExtCall{x} a&lt;b</p>");
}

// The paragraphs of a document and the empty paragraph the export ends with.
std::string Document(Export& e, const std::vector<std::string>& tokens)
{
    std::string html;
    for (const std::string& t : tokens) html += e.Run(t);
    html += e.Run(Token("Body Text", {}, ""));
    EXPECT_EQ(NestingFault(html), "") << html;
    return html;
}

TEST(HtmlTranslation, ConsecutiveParagraphsNestInListsAndItems)
{
    struct Case {
        std::vector<std::string> tokens;
        const char* html;
    };
    const Case cases[] = {
        // Two items of one list, then a paragraph after it.
        {{Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}one"), Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}two"),
          Token("Body Text", {}, "after")},
         "\r\n<ul>\r\n   <li>\r\n      <p>\r\n         one\r\n      </p>\r\n   </li>\r\n   <li>\r\n"
         "      <p>\r\n         two\r\n      </p>\r\n   </li>\r\n</ul>\r\n<p>\r\n   after\r\n</p>"},
        // A nested list closes when the next item of the outer one starts.
        {{Token("Body Text", {"enumerate", "itemize"}, "\\QIT{\\QLI{}\\QLI{}}a"), Token("Body Text", {"enumerate"}, "\\QIT{\\QLI{}}b")},
         "\r\n<ol>\r\n   <li>\r\n      <ul>\r\n         <li>\r\n            <p>\r\n            a\r\n"
         "         </p>\r\n      </li>\r\n   </ul>\r\n</li>\r\n<li>\r\n   <p>\r\n      b\r\n   </p></li></ol>"},
        // An item's own label stands where the list's number would.
        {{Token("Body Text", {"enumerate"}, "\\QIT{\\QLI{b)}}two")},
         "\r\n<ol>\r\n   <li style=\"list-style-type:none\">b)\r\n      <p>\r\n         two\r\n      </p></li></ol>"},
        // An environment the tag table does not know: the paragraph closes
        // the element it opened, which is none.
        {{Token("Body Text", {"unknownenv"}, "Term")}, "\r\n   Term"},
        // Bibliography items carry their identifier and label, under the
        // heading LaTeX sets over the list.
        {{Token("Body Text", {"thebibliography"}, "\\QIT{\\QBI{1}{key1}}Ref one"),
          Token("Body Text", {"thebibliography"}, "\\QIT{\\QBI{}{k2}}Ref two")},
         "\r\n<h2 class=\"thebibliography\">References</h2>\r\n<ol class=\"thebibliography\">\r\n   <li id=\"key1\">\r\n      [1] <p class=\"thebibliography\">\r\n"
         "         Ref one\r\n      </p>\r\n   </li>\r\n   <li id=\"k2\">\r\n"
         "      <p class=\"thebibliography\">\r\n         Ref two\r\n      </p></li></ol>"},
    };
    for (const Case& c : cases) {
        Export e;
        EXPECT_EQ(Document(e, c.tokens), c.html) << c.tokens.front();
    }
}

TEST(HtmlTranslation, VerbatimBlocksShowTheirCharacters)
{
    struct Case {
        std::string token;
        const char* html;
    };
    const Case cases[] = {
        // The reader's symbol commands are the characters they stand for.
        {Token("verbatim", {}, "\\TEXTsymbol{\\backslash}foo\\{\\ a\\ \\&\\ \\TEXTsymbol{<}\\}\r\n"),
         "<pre>\\foo{ a &amp; &lt;}\r\n</pre>"},
        // An environment the document defines to start \\verbatim is one.
        {Token("listing", {}, "\\TEXTsymbol{\\backslash}begin\\{group\\}\\{\\%\r\n"), "<pre>\\begin{group}{%\r\n</pre>"},
        // A kept environment whose braces do not pair is read by TeX as it
        // stands: its lines, as written.
        {Token("Body Text", {}, "\\QTO{lcode}{\\begin{lcode}\r\n\\mark{a}\\QOB{}%\r\n\\end{lcode}\r\n}"),
         "<div>\r\n   <div class=\"QTO:lcode\"><pre>\\mark{a}{%</pre></div>\r\n</div>"},
    };
    for (const Case& c : cases) {
        Export e;
        e.st.preambleData = "\\newenvironment{listing}{\\footnotesize\\verbatim}{\\endverbatim}";
        EXPECT_EQ(e.Run(c.token), c.html) << c.token;
    }
}

TEST(HtmlTranslation, AListsOptionsGiveItsLabelsAndFirstNumber)
{
    Export e;
    const std::string html = Document(e, {Token("Body Text", {"itemize"}, "\\QIT{\\QLS{}}One"),
                                          Token("Body Text", {"itemize", "enumerate"}, "[label=(\\QTO{alph*}{\\alph*)}, itemsep=0pt]"),
                                          Token("Body Text", {"itemize", "enumerate"}, "\\QIT{\\QLN\\QLS{}}first"),
                                          Token("Body Text", {"itemize", "enumerate"}, "\\QIT{\\QLN\\QLI{c)}}own"),
                                          Token("Body Text", {"itemize", "enumerate"}, "\\QIT{\\QLN\\QLI{}}second"),
                                          Token("Body Text", {}, "between"), Token("Body Text", {"enumerate"}, "[start=4,label=\\Roman*.]"),
                                          Token("Body Text", {"enumerate"}, "\\QIT{\\QLS{}}fourth"), Token("Body Text", {}, "after"),
                                          Token("Body Text", {"enumerate"}, "[{Step} A:]"),
                                          Token("Body Text", {"enumerate"}, "\\QIT{\\QLS{}}step"), Token("Body Text", {}, "again"),
                                          Token("Body Text", {"enumerate"}, "\\QIT{\\QLS{}}plain")});
    EXPECT_EQ(html.find("label"), std::string::npos) << html;
    const char* inOrder[] = {"(a)", "first",  "c)",      "own",  "(b)",  "second", "<ol start=\"4\">",
                             "IV.", "fourth", "Step A:", "step", "<ol>", "<li>"};
    std::size_t at = 0;
    for (const char* piece : inOrder) {
        at = html.find(piece, at);
        ASSERT_NE(at, std::string::npos) << piece << " in " << html;
    }
    EXPECT_EQ(ListLabelText("\\textbf{\\roman*}-\\Alph*", 28), "xxviii-AB");
}

TEST(HtmlTranslation, AColumnsFormatSetsItsTextAroundEachCell)
{
    Export e;
    const std::string html = e.Run(Token("Body Text", {},
                                         "\\TABLE{2,2}{c}\\VR{,,,p{2cm},>{\\raggedright},}{1,,l,,,<{x}}"
                                         "{,,,,,}\\HR{ , ,}\\CELL[1,1,,,,,>{\\bfseries}c,,]{Head}"
                                         "\\CELL{b}\\CELL{c}\\CELL{d}"));
    for (const char* cell : {">Head</td>", "<td>bx</td>", "<td>c</td>", "<td>dx</td>"})
        EXPECT_NE(html.find(cell), std::string::npos) << cell << html;
}

// The text @{...} sets between two columns stands in each row, before the
// second column's text.
TEST(HtmlTranslation, AColumnsFormatSetsItsTextBetweenColumnsInEveryRow)
{
    Export e;
    const std::string html = e.Run(Token("Body Text", {},
                                         "\\TABLE{2,2}{c}\\VR{,@{},,r,,,}{,@{ ::= },,l,,>{y},}"
                                         "{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"));
    EXPECT_EQ(NestingFault(html), "") << html;
    for (const char* cell : {"<td>a</td>", "<td>c</td>"}) EXPECT_NE(html.find(cell), std::string::npos) << cell << html;
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = html.find("::=", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, 2u) << html;
    EXPECT_LT(html.find("::="), html.find("yb</td>")) << html;
}

TEST(HtmlTranslation, TheBibliographyIsHeadedAsItsClassHeadsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\documentclass{article}", "References"},
        {"\\documentclass[11pt]{amsart}", "References"},
        {"\\documentclass[a4paper]{ book }", "Bibliography"},
        {"\\documentclass{report}", "Bibliography"},
        {"", "References"},
    };
    for (const auto& [line, name] : cases) EXPECT_EQ(BibliographyName(line), name) << line;
}

TEST(HtmlTranslation, LabelsWithBlanksMakeIdsTheLinksReach)
{
    // An id holds no blank; every link to a label must name the id its
    // anchor got.
    const char* bodies[] = {
        "see \\ref{sec one} here\\label{sec one}",
        "\\eqref{a  b} and \\pageref{a  b}\\label{a  b}",
        "\\QTSN{ref}{x y} then \\QTSN{label}{x y}",
    };
    const std::regex attribute(R"re( (id|href)="(#?)([^"]*)")re");
    for (const char* body : bodies) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {}, body));
        std::set<std::string> ids;
        std::vector<std::string> links;
        for (auto m = std::sregex_iterator(html.begin(), html.end(), attribute); m != std::sregex_iterator(); ++m) {
            const std::string value = (*m)[3];
            EXPECT_EQ(value.find_first_of(" \t\r\n"), std::string::npos) << html;
            if ((*m)[1] == "id") ids.insert(value);
            else if ((*m)[2] == "#") links.push_back(value);
        }
        ASSERT_EQ(ids.size(), 1u) << html;
        ASSERT_FALSE(links.empty()) << html;
        for (const std::string& link : links) EXPECT_TRUE(ids.count(link)) << link << " in " << html;
    }
}

TEST(HtmlTranslation, BlockContentAndListsNestAsHtmlAllows)
{
    const std::string table = "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}\\HR{ ,}\\CELL{a}\\CELL{b}";
    const std::string frame = "\\FRAME{ftbpF}{2in}{1in}{0pt}{}{}{}{\\PARA{" + Token("Body Text", {}, "in the frame") + "}}";
    struct Case {
        std::vector<std::string> tokens;
        const char* part;  // a piece of the page that must be there
    };
    const Case cases[] = {
        // A paragraph holding a table, a frame of paragraphs, a span
        // holding a table: each holder becomes a div of the same class.
        {{Token("Body Text", {}, "before " + table + " after")}, "<div>\r\n   before"},
        {{Token("Body Text", {}, "see " + frame)}, "<div>\r\n   see"},
        {{Token("Body Text", {}, "\\QTR{Bold}{" + table + "}")}, "<div class=\"Bold\">"},
        {{Token("Body Text", {"enumerate"}, "\\QIT{\\QLI{}}x " + table)}, "<li>\r\n      <div>"},
        // Text before a list's first item, and a list that starts inside
        // another before any item: each opens an item of its own.
        {{Token("Body Text", {"enumerate"}, "lead"), Token("Body Text", {"enumerate"}, "\\QIT{\\QLI{}}one")},
         "<ol>\r\n   <li>\r\n      <p>\r\n         lead"},
        {{Token("Body Text", {"itemize", "enumerate"}, "\\QIT{\\QLI{}}deep"), Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}out")},
         "<ul>\r\n   <li>\r\n      <ol>"},
        // A label of an item in a bulleted or numbered list stands inside the item.
        {{Token("Body Text", {"enumerate"}, "\\QIT{\\QES{a}}labelled")}, "<li>a\r\n"},
        {{Token("Body Text", {"itemize"}, "\\QIT{\\QLS{\\textbf{m}}}text")}, "<li><strong>m</strong>\r\n"},
        {{Token("Body Text", {"itemize"}, "\\QIT{\\QLN}text")}, "<li>"},
        // A description list is a definition list: each item's label is
        // its term, an item without one still has its (empty) term, and
        // text before the first item is an item too.
        {{Token("Body Text", {"description"}, "\\QIT{\\QLI{Term}}its text"), Token("Body Text", {"description"}, "\\QIT{\\QLI{}}bare")},
         "<dl class=\"description\">\r\n   <dt class=\"leadin\">Term</dt><dd class=\"description\">\r\n"
         "      <p class=\"description\">\r\n         its text\r\n      </p>\r\n   </dd>\r\n"
         "   <dt class=\"leadin\"></dt><dd class=\"description\">"},
        {{Token("Body Text", {"description"}, "lead"), Token("Body Text", {"description"}, "\\QIT{\\QLI{T}}x")},
         "<dl class=\"description\">\r\n   <dt class=\"leadin\"></dt><dd class=\"description\">\r\n"},
        // A label the document repeats is an id once only.
        {{Token("Body Text", {}, "a\\label{x}"), Token("Body Text", {}, "b\\label{x} c\\label{y}")}, "b<a></a> c<a id=\"y\"></a>"},
        // An item with no text still opens its list for the next item.
        {{Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}"), Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}two")},
         "<ul><li>\r\n</li>\r\n<li>"},
    };
    for (const Case& c : cases) {
        Export e;
        const std::string html = Document(e, c.tokens);
        EXPECT_NE(html.find(c.part), std::string::npos) << html;
        EXPECT_EQ(NestingFault(html), "") << html;
    }
}

TEST(HtmlTranslation, TheoremLeadInsAndListsInsideNotes)
{
    Export e;
    TagEntry theorem;
    theorem.kind = kTagTheoremEnv;
    theorem.blockElement = "div";
    theorem.paragraphElement = "p";
    theorem.leadinElement = "span";
    theorem.className = "Theorem";
    theorem.firstParaClass = "Theorem-FirstPara";
    theorem.leadin = "Theorem";
    e.tags["Theorem"] = theorem;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("webemit-theorem-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    e.st.notes.SetUp((dir / "t.htm").string(), "<html><head>", false);
    // The note's own list is closed inside the note; the outer list goes on.
    EXPECT_EQ(
        Document(e, {Token("Body Text", {"Theorem"}, "\\QIT{\\QES{2.1}}Text"),
                     Token("Body Text", {"itemize"},
                           "\\QIT{\\QLI{}}one\\FOOTNOTE{a}{\\PARA{" + Token("Body Text", {"enumerate"}, "\\QIT{\\QLI{}}inner") + "}}"),
                     Token("Body Text", {"itemize"}, "\\QIT{\\QLI{}}two")}),
        "\r\n<div class=\"Theorem\">\r\n   <span class=\"leadin\">Theorem (2.1)</span><p "
        "class=\"Theorem-FirstPara\">\r\n      Text\r\n   </p>\r\n</div>\r\n<ul>\r\n   <li>\r\n      <p>\r\n"
        "         one <a href=\"t__note.htm#Note_1\">Note_1</a>\r\n      </p>\r\n   </li>\r\n   <li>\r\n"
        "      <p>\r\n         two\r\n      </p></li></ul>");
    e.st.notes.Close();
    std::ifstream in(dir / "t__note.htm", std::ios::binary);
    std::stringstream note;
    note << in.rdbuf();
    const std::string n = note.str();
    EXPECT_LT(n.find("<ol>"), n.find("inner"));
    EXPECT_LT(n.find("inner"), n.find("</ol>"));
    EXPECT_NE(n.find("</ol>"), std::string::npos) << n;
    std::filesystem::remove_all(dir);
}

TEST(HtmlTranslation, ATheoremTheDocumentDeclaresIsLedInByItsTitle)
{
    const struct {
        const char* definitions;
        const char* tag;
        const char* item;
        const char* leadin;  // null: none
    } cases[] = {
        {"\\newtheorem{thm}{Theorem}", "thm", "", "<span class=\"leadin\">Theorem</span><p class=\"thm-FirstPara\">"},
        {"\\newtheorem{thm}{Theorem}\n\\newtheorem{lem}[thm]{\\bfseries Lemma}", "lem", "Named",
         "<span class=\"leadin\">Lemma (Named)</span>"},
        {"\\newtheorem*{rem} {Remark~\\& {note}}[section]", "rem", "", "<span class=\"leadin\">Remark &amp; note</span>"},
        {"\\newtheorem{lemma}{Lemma}", "lem", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definitions);
        Export e;
        e.st.preambleData = c.definitions;
        const std::string html = e.Run(Token("Body Text", {c.tag}, std::string("\\QIT{\\QES{") + c.item + "}}Text"));
        if (c.leadin) {
            EXPECT_NE(html.find(c.leadin), std::string::npos) << html;
        } else EXPECT_EQ(html.find("leadin"), std::string::npos) << html;
    }
}

TEST(HtmlTranslation, FrontMatterIsCollectedAndWrittenBeforeTheBody)
{
    Export e;
    EXPECT_EQ(
        Document(e,
                 {Token("Body Text", {"f_0"}, "The Title"), Token("Body Text", {"f_1"}, "A. Author"), Token("Body Text", {"f_2"}, "Place"),
                  Token("Body Text", {"f_1"}, "B. Author"), Token("Body Text", {"f_7"}, "today"), Token("Body Text", {"f_7"}, "later"),
                  Token("Body Text", {"abstract"}, "Short."), Token("Body Text", {"abstract"}, "More."), Token("Body Text", {}, "Body.")}),
        "\r\n<p class=\"title\">The Title</p>\r\n<p class=\"Author\">A. Author Place B. Author</p>"
        "\r\n<p class=\"Date\">today</p>\r\n<div class=\"abstract\"><span class=\"leadin\">Abstract</span> "
        "Short.More.</div>\r\n<p>\r\n   Body.\r\n</p>");
    // \today is the day the page is made, as LaTeX writes a date.
    Export d;
    const std::string dated = Document(d, {Token("Body Text", {"f_7"}, "\\today"), Token("Body Text", {}, "Body.")});
    const std::time_t now = std::time(nullptr);
    char expected[64];
    std::strftime(expected, sizeof expected, "%B %d, %Y", std::localtime(&now));
    std::string day = expected;
    if (day.find(" 0") != std::string::npos) day.erase(day.find(" 0") + 1, 1);
    EXPECT_NE(dated.find("<p class=\"Date\">" + day + "</p>"), std::string::npos) << dated;
    // \maketitle of a class that dates its title (article) shows the day
    // when the document gives no date; AMS classes show none; a date given,
    // even an empty one, stands.
    struct TitleCase {
        bool classDates;
        bool dateGiven;
        bool kept;
        bool showsDay;
    };
    const TitleCase titles[] = {{true, false, false, true},  {true, false, true, true},  {false, false, false, false},
                                {false, false, true, false}, {true, true, false, false}, {true, true, true, false}};
    for (const TitleCase& c : titles) {
        Export t;
        t.st.classDatesTitle = c.classDates;
        std::vector<std::string> paragraphs = {Token("Body Text", {"f_0"}, "T")};
        if (c.dateGiven) paragraphs.push_back(Token("Body Text", {"f_7"}, " "));
        if (c.kept) paragraphs.push_back(Token("Body Text", {}, "\\QTO{maketitle}{\\maketitle}Body."));
        else paragraphs.insert(paragraphs.end(), {Token("Body Text", {"f_11"}, ""), Token("Body Text", {}, "Body.")});
        const std::string page = Document(t, paragraphs);
        EXPECT_EQ(page.find(day) != std::string::npos, c.showsDay) << page;
    }
    // \maketitle sets the title, the authors and the date in that order,
    // whatever order the document gave them in.
    Export o;
    const std::string ordered = Document(o, {Token("Body Text", {"f_7"}, "When"), Token("Body Text", {"f_1"}, "A. Author"),
                                             Token("Body Text", {"f_0"}, "The Title"), Token("Body Text", {"f_11"}, ""),
                                             Token("Body Text", {}, "Body.")});
    EXPECT_LT(ordered.find("The Title"), ordered.find("A. Author")) << ordered;
    EXPECT_LT(ordered.find("A. Author"), ordered.find("When")) << ordered;
    EXPECT_LT(ordered.find("When"), ordered.find("Body.")) << ordered;
    // A preamble-defined tag adds its line; "[0]" takes no argument.
    Export f;
    f.st.preamble = "\\QTagDef{keywords}[0]{105}{x}\\QTagDef{msc}{106}{y}";
    EXPECT_EQ(Document(f, {Token("Body Text", {"f_105"}, "k"), Token("Body Text", {"f_106"}, "35A01")}), "\r\n\\keywords\r\n\\msc{35A01}");
}

TEST(HtmlTranslation, AmsClassesSetAddressesAtTheEndAndTheDateInTheFirstPagesFoot)
{
    const std::pair<const char*, TitleStyle> classes[] = {{"\\documentclass[12pt]{amsart}", TitleStyle::kAms},
                                                          {"\\documentclass{ amsproc }", TitleStyle::kAms},
                                                          {"\\documentclass{aomart}", TitleStyle::kAnnals},
                                                          {"\\documentclass{article}", TitleStyle::kPlain},
                                                          {"\\documentclass[aps,prl]{revtex4-2}", TitleStyle::kRevtex}};
    for (const auto& [line, style] : classes) EXPECT_EQ(ClassTitleStyle(line), style) << line;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("webemit-ams-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Authors joined as the class joins them; "By" in the Annals' class.
    const struct {
        TitleStyle style;
        std::vector<const char*> authors;
        const char* line;
    } cases[] = {{TitleStyle::kAms, {"A"}, "<p class=\"Author\">A</p>"},
                 {TitleStyle::kAms, {"A", "", "B"}, "<p class=\"Author\">A and B</p>"},
                 {TitleStyle::kAms, {"A", "B", "C"}, "<p class=\"Author\">A, B, and C</p>"},
                 {TitleStyle::kAnnals, {"A", "B"}, "<p class=\"Author\">By A and B</p>"}};
    for (const auto& c : cases) {
        Export e;
        e.st.titleStyle = c.style;
        e.st.notes.SetUp((dir / "paper.htm").string(), "<html>\r\n<head>", true);
        std::vector<std::string> tokens = {Token("Body Text", {"f_0"}, "T")};
        for (const char* a : c.authors) {
            tokens.push_back(Token("Body Text", {"f_1"}, a));
            tokens.push_back(Token("Body Text", {"f_2"}, std::string(*a ? "Street " : "") + a));
        }
        tokens.insert(tokens.end(), {Token("Body Text", {"f_4"}, "a@b.org"), Token("Body Text", {"f_9"}, "waves"),
                                     Token("Body Text", {"f_5"}, "[2010]Primary 86A05"), Token("Body Text", {"f_7"}, "May 1"),
                                     Token("Body Text", {"f_11"}, ""), Token("Body Text", {}, "Body\\FOOTNOTE{a}{own note}.")});
        std::string page = Document(e, tokens);
        page += EndOfArticleMatter(e.st);
        SCOPED_TRACE(page);
        EXPECT_NE(page.find(c.line), std::string::npos);
        // The foot's note is filed first, ahead of the text's own notes.
        const std::size_t foot = page.find("paper__note1.htm\">Note_1</a>");
        EXPECT_LT(foot, page.find("Body"));
        EXPECT_LT(page.find("Body"), page.find("<p class=\"address\">Street A</p>"));
        EXPECT_NE(page.find("<p class=\"email\"><em>Email address</em>: a@b.org</p>"), std::string::npos);
        // An empty field prints nothing.
        std::size_t addresses = 0;
        for (std::size_t at = page.find("class=\"address\""); at != std::string::npos; at = page.find("class=\"address\"", at + 1))
            ++addresses;
        EXPECT_EQ(addresses,
                  static_cast<std::size_t>(std::count_if(c.authors.begin(), c.authors.end(), [](const char* a) { return *a != 0; })));
        std::ifstream in(dir / "paper__note1.htm", std::ios::binary);
        std::stringstream note;
        note << in.rdbuf();
        EXPECT_NE(note.str().find("<em>Date</em>: May 1. <em>2010 Mathematics Subject Classification.</em> Primary "
                                  "86A05. <em>Key words and phrases.</em> waves."),
                  std::string::npos)
            << note.str();
    }
    std::filesystem::remove_all(dir);
}

TEST(HtmlTranslation, KeptFrontMatterIsSetWhereTheClassSetsIt)
{
    // A kept \thanks is a note at the page's foot in every class (in an AMS
    // class, of the first page's foot); a kept \urladdr of an AMS class
    // goes to the article's end; REVTeX dates "(Dated: ...)"; a kept
    // abstract shows its heading.
    const struct {
        TitleStyle style;
        const char* kept;
        const char* inPage;  // what the page shows where the command stands
        const char* atEnd;  // what EndOfArticleMatter adds
    } cases[] = {
        {TitleStyle::kPlain, "\\QTO{thanks}{\\thanks{Funded.}}Body.", "<a href=\"__note1\">Note_1</a> Body.", ""},
        {TitleStyle::kAms, "\\QTO{thanks}{\\thanks{Funded.}}Body.", "\r\n   Body.", "Note_1</a></p>"},
        {TitleStyle::kAms, "\\QTO{urladdr}{\\urladdr{x.org}}Body.", "\r\n   Body.", "<p class=\"email\"><em>URL</em>: x.org</p>"},
        {TitleStyle::kPlain, "\\QTO{urladdr}{\\urladdr{x.org}}Body.", "<p class=\"email\">x.org</p>", ""},
        {TitleStyle::kRevtex, "\\QTO{date}{\\date{May 1}}Body.", "<p class=\"Date\">(Dated: May 1)</p>", ""},
        {TitleStyle::kPlain, "\\QTO{date}{\\date{May 1}}Body.", "<p class=\"Date\">May 1</p>", ""},
        {TitleStyle::kPlain, "\\QTO{abstract}{\\begin{abstract}Short.\\end{abstract}}Body.",
         "<div class=\"abstract\"><span class=\"leadin\">Abstract</span>\r\nShort.", ""},
    };
    for (const auto& c : cases) {
        Export e;
        e.st.titleStyle = c.style;
        const std::string page = Document(e, {Token("Body Text", {}, c.kept)});
        const std::string end = EndOfArticleMatter(e.st);
        EXPECT_NE(page.find(c.inPage), std::string::npos) << c.kept << "\n" << page;
        if (*c.atEnd) {
            EXPECT_NE(end.find(c.atEnd), std::string::npos) << c.kept << "\n" << end;
        } else EXPECT_EQ(end, "") << c.kept;
    }
}

TEST(HtmlTranslation, MaketitlePrintsTheHeadsFrontMatterWhereItStands)
{
    // Front matter the reader left in the head as written (a class's own
    // form: authblk's marks, \title[short]) is what \maketitle prints, as
    // the class sets it; a document's own command of a front-matter name
    // is the document's; the title block stands where a kept \maketitle
    // stands, after what the paragraph sets before it.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("webemit-head-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        TitleStyle style;
        const char* head;
        std::vector<std::string> tokens;
        std::vector<const char*> inOrder;  // in the page, then at the article's end
        const char* absent;
        const char* note;  // the first page's foot note
    } cases[] = {
        {TitleStyle::kPlain,
         "\\usepackage{authblk}\n\\author[1]{Ann Lee}\n\\author[2]{Bob Roe}\n\\affil[1]{North College}\n"
         "\\affil[2]{South College}\n",
         {Token("Body Text", {"f_0"}, "Rivers"), Token("Body Text", {"f_11"}, ""), Token("Body Text", {}, "Flow.")},
         {"<p class=\"title\">Rivers</p>", "<p class=\"Author\">Ann Lee<sup>1</sup> and Bob Roe<sup>2</sup></p>",
          "<p class=\"address\"><sup>1</sup>North College</p>", "<p class=\"address\"><sup>2</sup>South College</p>", "Flow."},
         nullptr,
         nullptr},
        {TitleStyle::kAnnals,
         "\\newcommand{\\R}{\\mathbb{R}}\n\\title[Short]{A Long Title}\n\\author[First]{First Author}\n"
         "\\address{First Street}\n\\author{Second Author}\n\\publicationyear{2031}\n",
         {Token("Body Text", {"f_11"}, ""), Token("Body Text", {"abstract"}, "Abs."), Token("Body Text", {}, "Text.")},
         {"<p class=\"title\">A Long Title</p>", "<p class=\"Author\">By First Author and Second Author</p>", "Abs.", "Text.",
          "<p class=\"address\">First Street</p>"},
         "Short",
         "© 2031 Department of Mathematics, Princeton University."},
        {TitleStyle::kPlain,
         "\\newcommand{\\address}[1]{\\gdef\\theaddress{#1}}\n\\address{Dock Road 1}\n",
         {Token("Body Text", {"f_0"}, "Ports"), Token("Body Text", {"f_11"}, ""),
          Token("Body Text", {}, "Sent from \\QTO{theaddress}{\\theaddress}.")},
         {"<p class=\"title\">Ports</p>", "Sent from <span class=\"QTO:theaddress\">Dock Road 1</span>."},
         "class=\"address\"",
         nullptr},
        {TitleStyle::kPlain,
         "",
         {Token("Body Text", {"f_0"}, "Tides"), Token("Body Text", {"f_1"}, "Ann Lee"),
          Token("Body Text", {},
                "\\QTO{abstract}{\\abstract{Rise.}} \\QTO{keywords}{\\keywords{sea}} \\QTO{maketitle}{\\maketitle }"
                "Body.")},
         {"<span class=\"leadin\">Abstract</span> Rise.", "sea", "<p class=\"title\">Tides</p>", "<p class=\"Author\">Ann Lee</p>",
          "Body."},
         nullptr,
         nullptr},
        // An abstract before \maketitle stands before the title block; an
        // empty date of the head prints no day.
        {TitleStyle::kPlain,
         "\\title[Short]{Tides}\n\\date{}\n",
         {Token("Body Text", {"abstract"}, "Rise."), Token("Body Text", {"f_11"}, ""), Token("Body Text", {}, "Body.")},
         {"<span class=\"leadin\">Abstract</span> Rise.", "<p class=\"title\">Tides</p>", "Body."},
         "class=\"Date\"",
         nullptr},
        // A kept \date before the kept \maketitle dates its block.
        {TitleStyle::kPlain,
         "",
         {Token("Body Text", {"f_0"}, "Harbours"), Token("Body Text", {}, "\\QTO{date}{\\date{June}} \\QTO{maketitle}{\\maketitle }Body.")},
         {"<p class=\"title\">Harbours</p>", "<p class=\"Date\">June</p>", "Body."},
         nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        Export e;
        e.st.titleStyle = c.style;
        e.st.classDatesTitle = true;
        e.st.preambleData = c.head;
        DefineDocumentMacros(c.head);
        e.st.notes.SetUp((dir / "paper.htm").string(), "<html>\r\n<head>", true);
        std::string page = Document(e, c.tokens);
        page += EndOfArticleMatter(e.st);
        SCOPED_TRACE(page);
        std::size_t at = 0;
        for (const char* part : c.inOrder) {
            at = page.find(part, at);
            ASSERT_NE(at, std::string::npos) << part;
        }
        if (c.absent) { EXPECT_EQ(page.find(c.absent), std::string::npos) << c.absent; }
        if (c.note) {
            std::ifstream in(dir / "paper__note1.htm", std::ios::binary);
            std::stringstream note;
            note << in.rdbuf();
            EXPECT_NE(note.str().find(c.note), std::string::npos) << note.str();
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(HtmlTranslation, NotesGoToTheNotesFileAndTheTextLinksThem)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("webemit-notes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    for (const bool perNote : {false, true}) {
        Export e;
        e.st.notes.SetUp((dir / "paper.htm").string(), "<html>\r\n<head>", perNote);
        e.st.notes.styleSheetName = "paper.css";
        const std::string html = e.Run(Token("Body Text", {}, "x\\FOOTNOTE{a}{one} y\\marginpar{two}"));
        e.st.notes.Close();
        if (!perNote) {
            EXPECT_EQ(html, "<p>\r\n   x <a href=\"paper__note.htm#Note_1\">Note_1</a>\r\n   y <a "
                            "href=\"paper__note.htm#Note_2\">Note_2</a>\r\n</p>");
            EXPECT_EQ(read(dir / "paper__note.htm"),
                      "<html>\n<head><link href=\"paper.css\" rel=\"stylesheet\" type=\"text/css\"/>\n</head>\n"
                      "<body>\n<h2 id=\"Note_1\">Note_1</h2>\none\n<hr/><h2 id=\"Note_2\">Note_2</h2>\ntwo\n<hr/>"
                      "\n</body>\n</html>");
        } else {
            EXPECT_EQ(html, "<p>\r\n   x <a href=\"paper__note1.htm\">Note_1</a>\r\n   y <a "
                            "href=\"paper__note2.htm\">Note_2</a>\r\n</p>");
            EXPECT_EQ(read(dir / "paper__note2.htm"),
                      "<html>\n<head><link href=\"paper.css\" rel=\"stylesheet\" type=\"text/css\"/>\n</head>\n"
                      "<body>\ntwo\n\n</body>\n</html>");
        }
    }
    // A note inside a text object is the export's next note, in its file.
    Export q;
    q.st.notes.SetUp((dir / "q.htm").string(), "<html><head>", false);
    const std::string html = q.Run(Token("Body Text", {}, "x\\FOOTNOTE{a}{one}\\QTO{box}{y\\FOOTNOTE{a}{two}}"));
    EXPECT_NE(html.find("<span class=\"QTO:box\">y <a href=\"q__note.htm#Note_2\">Note_2</a> </span>"), std::string::npos) << html;
    EXPECT_NE(read(dir / "q__note.htm").find("<h2 id=\"Note_2\">Note_2</h2>\ntwo"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A picture maker that names each picture by its number and reports its size.
class NumberedPictures : public PictureHost {
public:
    void PreparePicture(int number, int) override { number_ = number; }
    std::string MakePicture(const std::string& source, PictureInfo& info) override
    {
        sources.push_back(source);
        info.width = 20;
        info.height = 10;
        info.extension = ".png";
        return "/pages/f" + std::to_string(number_) + ".png";
    }
    bool PrepareFrame(int, bool) override { return false; }
    int ExportFrame(std::string&) override { return kFrameNone; }
    std::string NumberedFileName() const override { return std::string(); }
    double PixelsPerMmX() const override { return 0; }
    double PixelsPerMmY() const override { return 0; }
    std::vector<std::string> sources;

private:
    int number_ = 0;
};

TEST(HtmlTranslation, ALabelWrittenWithCommandsLinksByItsWords)
{
    // The label's commands become tags on the page; inside the link's
    // address they would end it (the validator's "no space between
    // attributes") and the link would reach nothing.
    const struct {
        const char* body;
        const char* link;
    } cases[] = {
        {"see \\ref{\\name{part}{#1}} here", "<a href=\"#part#1\">"},
        {"see \\pageref{\\textbf{bold one}} here", "<a href=\"#bold_one\">"},
        {"see \\ref{plain} here", "<a href=\"#plain\">"},
    };
    for (const auto& c : cases) {
        Export e;
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.link), std::string::npos) << html;
        EXPECT_EQ(NestingFault(html), "") << html;
    }
}

// A label's key with signs the page's text reads as formula signs (its
// "_" a subscript): the reference still prints the label's number.
TEST(HtmlTranslation, AReferenceToAKeyWithAnUnderscorePrintsItsNumber)
{
    std::vector<std::string> tokens = {Token("Body Text", {}, "see \\ref{first_one} here"), Token("Body Text", {}, "\\EQN{x}{first_one}")};
    Export e;
    MathServices mathml;
    mathml.exportFlags2 = kMathAsMathMLBit;
    SetMathServices(mathml);
    for (std::string& token : tokens) e.st.equationNumbers.NumberToken(token);
    const std::string html = e.Run(tokens[0]);
    EXPECT_NE(html.find("see <a href=\"#firstone\">1</a> here"), std::string::npos) << html;
}

TEST(HtmlTranslation, ReferencesPrintTheEquationNumberAndLinkItsDisplay)
{
    // Numbered first, all of them, as the writer does before it writes: a
    // reference to a later equation knows its number.
    std::vector<std::string> tokens = {
        Token("Body Text", {}, "see \\QTSN{eqref}{r2}, \\ref{e1} and \\QTSN{ref}{sec}"),
        Token("Body Text", {}, "\\EQN{x}{e1}"),
        Token("Body Text", {}, "\\EQN{2}{1}{}{1,g}{\\RD{\\CELL{a}}{1}{}{r1}{}\\RD{\\CELL{b}}{1}{}{r2}{}}"),
    };
    Export e;
    MathServices mathml;
    mathml.exportFlags2 = kMathAsMathMLBit;
    SetMathServices(mathml);
    for (std::string& token : tokens) e.st.equationNumbers.NumberToken(token);
    std::vector<std::string> html;
    for (const std::string& token : tokens) html.push_back(e.Run(token));
    const struct {
        std::size_t paragraph;
        const char* part;
    } cases[] = {
        {0, "see (<a href=\"#r2\">2b</a>), <a href=\"#e1\">1</a> and <a href=\"#sec\">sec</a>"},
        {1, "<code class=\"tex-source\" id=\"e1\">\\[ x \\tag{1} \\label{e1} \\]"},
        // Each row's label reaches the display; its formula shows the numbers.
        {2, "<a id=\"r1\"></a><a id=\"g\"></a><code class=\"tex-source\" id=\"r2\">"},
        {2, "a \\tag{2a} \\label{r1} \\\\ b \\tag{2b} \\label{r2}"},
    };
    for (const auto& c : cases) EXPECT_NE(html[c.paragraph].find(c.part), std::string::npos) << html[c.paragraph];
}

// The formula converter has no \intertext: a display with rows of text
// between its rows is cut there, the rows around each text a display of
// their own that keeps their numbers, row ends and labels (its last label
// its id, the others anchors before it), the words the page's text between.
TEST(HtmlTranslation, TextBetweenADisplaysRowsIsPageTextBetweenTwoDisplays)
{
    const struct {
        const char* body;
        const char* html;  // the paragraph's lines as one
    } cases[] = {
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{2}{1}{r1}{[2pt]}\\RD{\\CELL{c&=d}}{2}{2}{r2}{}"
         "\\RD{\\intertext{so $x$ and}}{1}{}{}{}\\RD{\\CELL{e&=f}}{2}{3}{r3}{}}",
         "<a id=\"r1\"></a><code class=\"tex-source\" id=\"r2\">\\begin{align*} a&amp;=b \\tag{1} \\label{r1} "
         "\\\\[2pt] c&amp;=d \\tag{2} \\label{r2} \\end{align*}</code><span class=\"intertext\">so "
         "<code class=\"tex-source\">$x$</code> and</span><code class=\"tex-source\" id=\"r3\">\\begin{align*} "
         "e&amp;=f \\tag{3} \\label{r3} \\end{align*}</code>"},
        // Text first and last: no empty display around it.
        {"\\EQN{8}{0}{}{}{\\RD{\\intertext{first}}{1}{}{}{}\\RD{\\CELL{a&=b}}{0}{}{}{}\\RD{\\shortintertext{last}}{1}{}{}{}}",
         "<span class=\"intertext\">first</span><code class=\"tex-source\">\\begin{align*} a&amp;=b \\end{align*}"
         "</code><span class=\"intertext\">last</span>"},
        // A display without text rows stays one.
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{2}{1}{}{}\\RD{\\CELL{c&=d}}{2}{2}{}{}}",
         "<code class=\"tex-source\">\\begin{align*} a&amp;=b \\tag{1} \\\\ c&amp;=d \\tag{2} \\end{align*}</code>"},
    };
    for (const auto& c : cases) {
        Export e;
        MathServices mathml;
        mathml.exportFlags2 = kMathAsMathMLBit;
        SetMathServices(mathml);
        std::string html = e.Run(Token("Body Text", {}, c.body));
        for (std::size_t at; (at = html.find("\r\n   ", 5)) != std::string::npos;) html.replace(at, 5, " ");
        EXPECT_EQ(html, std::string("<p>\r\n   ") + c.html + "\r\n</p>") << c.body;
    }
}

TEST(HtmlTranslation, ADisplaysLabelIsTheIdOfItsPicture)
{
    const struct {
        const char* body;
        const char* img;
    } cases[] = {
        // The editor's short form of a one-row equation carries the label itself.
        {"\\EQN{x+y}{e1}", "<img id=\"e1\" src=\"f1.png\""},
        {"\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{r2}{}}", "<img id=\"r2\" src=\"f1.png\""},
        {"\\EQN{x}{}", "<img src=\"f1.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Export e;
        NumberedPictures pictures;
        MathServices services;
        services.exportFlags2 = kMathAsPictures;
        services.pictures = &pictures;
        services.outputPath = "/pages/paper.htm";
        SetMathServices(services);
        ResetPictureNumber();
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.img), std::string::npos) << html;
        ASSERT_EQ(pictures.sources.size(), 1u);
    }
    // The formula's TeX, where the converter rejects it, keeps the anchor too.
    Export m;
    MathServices mathml;
    mathml.exportFlags2 = kMathAsMathMLBit;
    SetMathServices(mathml);
    const std::string html = m.Run(Token("Body Text", {}, "\\EQN{x}{e2}"));
    EXPECT_NE(html.find("<code class=\"tex-source\" id=\"e2\">"), std::string::npos) << html;
}

// The lists LaTeX makes from the whole document, filled in when the page
// is complete: the contents (a short title in place of the heading's text,
// a starred heading left out) link to the headings, a citation shows the
// label of the bibliography item that follows it ("?" for a key none
// holds), the index sorts its entries and nests a sub-entry.
TEST(HtmlTranslation, PageListsAreFilledFromTheWholeDocument)
{
    Export e;
    std::string html = Document(e, {
                                       Token("Body Text", {}, "\\QTO{tableofcontents}{\\tableofcontents}"),
                                       Token("section", {}, "[Short]A long title"),
                                       Token("section*", {}, "Unnumbered"),
                                       Token("subsection", {}, "Inner"),
                                       Token("Body Text", {}, "See \\QCITE{cite}{p.~3}{b,missing}\\index{zebra}\\index{apple!core}."),
                                       Token("Body Text", {"thebibliography"}, "\\QIT{\\QBI{}{a}} First."),
                                       Token("Body Text", {"thebibliography"}, "\\QIT{\\QBI{Bee}{b}} Second."),
                                       // An entry inside kept LaTeX is the page's third.
                                       Token("Body Text", {}, "\\QTO{hbox}{\\hbox{boxed\\index{boxed}}}"),
                                       Token("Body Text", {}, "\\QTO{printindex}{\\printindex}"),
                                   });
    FillPageLists(html, e.st);
    EXPECT_EQ(NestingFault(html), "") << html;
    const auto contains = [&html](const std::string& part) { return html.find(part) != std::string::npos; };
    const std::pair<std::string, bool> cases[] = {
        {"<li><a href=\"#lw-heading-0\">Short</a>\r\n<ul class=\"contents\">\r\n<li><a href=\"#lw-heading-1\">Inner</a>", true},
        {"<h2 class=\"section\" id=\"lw-heading-0\">A long title", true},
        {"Unnumbered</a>", false},
        {"[Short]", false},
        {"[<a href=\"#b\">Bee</a>, ?, p.", true},
        {"<li>apple\r\n<ul class=\"index\">\r\n<li>core, <a href=\"#lw-index-2\">1</a></li>", true},
        {"<a id=\"lw-index-1\"></a>", true},
        {"boxed<a id=\"lw-index-3\"></a>", true},
        {"<li>boxed, <a href=\"#lw-index-3\">1</a></li>", true},
        {"data-lw-", false},
        {"lw-list:", false},
    };
    for (const auto& [part, wanted] : cases) EXPECT_EQ(contains(part), wanted) << part << "\n" << html;
    EXPECT_LT(html.find("apple"), html.find("zebra</li>")) << html;
}

// A heading that names the contents command (a guide's "The
// \tableofcontents command") puts the contents' place in its own entry:
// the filling ends, each place the page had is filled once.
TEST(HtmlTranslation, AContentsEntryHoldingThePlaceIsFilledOnce)
{
    Export e;
    std::string html = Document(e, {
                                       Token("Body Text", {}, "\\QTO{tableofcontents}{\\tableofcontents}"),
                                       Token("section", {}, "The \\QTO{tableofcontents}{\\tableofcontents} command"),
                                   });
    FillPageLists(html, e.st);
    std::size_t lists = 0;
    for (std::size_t at = html.find("<ul class=\"contents\">"); at != std::string::npos; at = html.find("<ul class=\"contents\">", at + 1))
        ++lists;
    EXPECT_EQ(lists, 2u) << html;
}

// The lists' ids join the page's last: one the page holds already (a
// bibliography key that is also a label, a list whose command stands
// twice) is dropped, the first kept.
TEST(HtmlTranslation, EveryIdOfThePageStaysUnique)
{
    Export e;
    std::string html = "<p id=\"chicago\">a</p>\r\n<ol><li id=\"chicago\">b</li><li id=\"latex\">c</li></ol>"
                       "\r\n<ol><li id=\"latex\">c</li></ol><a href=\"#chicago\">d</a>";
    FillPageLists(html, e.st);
    EXPECT_EQ(html, "<p id=\"chicago\">a</p>\r\n<ol><li>b</li><li id=\"latex\">c</li></ol>\r\n<ol><li>c</li></ol>"
                    "<a href=\"#chicago\">d</a>");
}

// An environment of the document's class prints the class's words before
// its text; another class's environment of that name prints none.
TEST(HtmlTranslation, AClassesEnvironmentPrintsItsOwnWords)
{
    const struct {
        const char* classLine;
        const char* shown;
    } cases[] = {
        {"\\documentclass[journal]{IEEEtran}", "<span class=\"QTO:IEEEkeywords\"><em>Index Terms</em>&#8212;A, B.</span>"},
        {"\\documentclass[conference]{ IEEEtran }", "<em>Index Terms</em>&#8212;A, B."},
        {"\\documentclass{article}", "<span class=\"QTO:IEEEkeywords\">A, B.</span>"},
    };
    for (const auto& c : cases) {
        Export e;
        e.st.classLine = c.classLine;
        const std::string html = e.Run(Token("Body Text", {}, "\\QTO{IEEEkeywords}{\\begin{IEEEkeywords}A, B.\\end{IEEEkeywords}}"));
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.classLine << "\n" << html;
    }
}

// A class's or package's command or environment kept as written shows
// the arguments its definition prints and none of those it does not (a
// space, a list of options): here the head defines them, with conditionals
// the page cannot expand.
TEST(HtmlTranslation, KeptCommandsShowOnlyTheArgumentsTheirDefinitionsPrint)
{
    const std::string head = "\\newcommand{\\gap}[1][\\fill]{\\ifvmode\\else\\par\\fi\\vspace{#1}}"
                             "\\newcommand{\\ask}[2][]{\\setkeys[Q]{local}{#1}\\ifvmode\\fi\\textbf{#2}}"
                             "\\newenvironment{sheet}[1][]{\\setkeys[S]{global}{#1}\\ifvmode\\fi}{}"
                             "\\newcommand{\\pair}[2]{\\ifvmode\\fi\\vspace{#1}#2}";
    const struct {
        const char* body;
        const char* shown;
        const char* absent;
    } cases[] = {
        {"A \\QTO{gap}{\\gap[2.5in]} B", "<span class=\"QTO:gap\"></span> B", "2.5in"},
        {"\\QTO{ask}{\\ask[pq=2mm]{Why?}}", "Why?", "pq="},
        {"\\QTO{sheet}{\\begin{sheet}[lq=90mm,long]\r\nWords\r\n\\end{sheet}}", "Words", "lq="},
        {"\\QTO{sheet}{[lq=90mm] }Words", "Words", "lq="},
        // A call kept inside another kept command is read once: its
        // printed arguments all show.
        {"\\QTO{boxed}{\\boxed{\\QTO{pair}{\\pair{1in}{Kept}{Also}}}}", "Kept", "1in"},
        {"\\QTO{boxed}{\\boxed{\\QTO{pair}{\\pair{1in}{Kept}{Also}}}}", "Also", "1in"},
    };
    for (const auto& c : cases) {
        Export e;
        e.st.preambleData = head;
        filtercore::DocumentCode code;
        code.Reset(head, "\\documentclass{article}", "");
        e.st.documentCode = &code;
        const std::string html = e.Run(Token("Body Text", {}, c.body));
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.body << "\n" << html;
        EXPECT_EQ(html.find(c.absent), std::string::npos) << c.body << "\n" << html;
    }
}

}  // namespace
}  // namespace webemit
